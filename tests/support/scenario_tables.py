"""A table of scenarios, as the desktop and Windows tests keep theirs: a text file
of one scenario to a line, its name first, then words that the tests' own reader
gives a meaning; blank lines and lines that begin with # are left out. The build
reads the names alone (scenarios_of in tests/CMakeLists.txt)."""


def table_lines(path):
    """(line number, words) of every scenario of a table, in order."""
    with open(path, encoding="utf-8") as file:
        return [(number, text.split()) for number, text in enumerate(file, 1)
                if text.strip() and not text.lstrip().startswith("#")]
