"""A table of scenarios, as the desktop and Windows tests keep theirs: a text file
of one scenario to a line, its name first, then words that the tests' own reader
gives a meaning; blank lines and lines that begin with # are left out. The build
reads the names alone (scenarios_of in tests/CMakeLists.txt)."""

import sys


def table_lines(path):
    """(line number, words) of every scenario of a table, in order."""
    with open(path, encoding="utf-8") as file:
        return [(number, text.split()) for number, text in enumerate(file, 1)
                if text.strip() and not text.lstrip().startswith("#")]


def name_faults(lines):
    """What is wrong with the names of a table's lines: a name given twice, or one
    that is not a test's name, of lower-case letters, digits and _."""
    faults = []
    seen = set()
    for number, words in lines:
        name = words[0]
        if not name.replace("_", "").isalnum() or not name.islower():
            faults.append(f"scenario_table.txt:{number} ({name}): the name is not in lower case letters, digits and _")
        if name in seen:
            faults.append(f"scenario_table.txt:{number} ({name}): the name is given twice")
        seen.add(name)
    if not lines:
        faults.append("scenario_table.txt lists no scenario")
    return faults


def report(faults, lines):
    """Writes each fault found in a table, or that it has none; the exit status."""
    for fault in faults:
        print(fault, file=sys.stderr)
    if not faults:
        print(f"{len(lines)} scenarios, each found and given what it takes")
    return 1 if faults else 0
