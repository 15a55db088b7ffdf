#!/usr/bin/python3
"""Runs one desktop scenario of scenario_table.txt on a private desktop of its own.
Usage: run.py SCENARIO PROGRAM OUTPUT_DIR
       run.py --check        checks every line of the table against its function"""

import ast
import importlib
import inspect
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "scenario_table.txt")
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from desktops import DESKTOPS  # noqa: E402
from scenario_tables import name_faults, report, table_lines  # noqa: E402
from waiting import Failure  # noqa: E402


class Line:
    """A line of the table: a scenario's name, its function's module and name, and
    what the function is given, by the names of its parameters."""

    def __init__(self, number, words):
        self.number = number
        self.name = words[0]
        self.module, _, self.function = words[1].partition(".") if len(words) > 1 else ("", "", "")
        self.given = {}
        self.faults = [] if len(words) > 1 and self.function else ["no module.function"]
        for word in words[2:]:
            key, equals, value = word.partition("=")
            if not equals or not key or not value:
                self.faults.append(f"{word!r} is not NAME=VALUE")
                continue
            self.given[key] = value_of(value)

    def __str__(self):
        return f"scenario_table.txt:{self.number} ({self.name})"

    def load(self):
        """The function that runs the scenario."""
        return getattr(importlib.import_module(self.module), self.function)


def value_of(text):
    """A value as the table writes it: a number, True or False, or else a word."""
    try:
        return ast.literal_eval(text)
    except (ValueError, SyntaxError):
        return text


def table():
    """The table's lines, in order."""
    return [Line(number, words) for number, words in table_lines(TABLE)]


def check():
    """Fails, naming the line, unless every name is a test's name and given once, every
    function is found and takes what its line gives it, and every on= names a desktop."""
    lines = table()
    faults = name_faults([(line.number, [line.name]) for line in lines])
    for line in lines:
        faults += [f"{line}: {fault}" for fault in line.faults]
        if line.faults:
            continue
        try:
            function = line.load()
        except (ImportError, AttributeError) as error:
            faults.append(f"{line}: {line.module}.{line.function} is not found: {error}")
            continue
        try:
            inspect.signature(function).bind("program", "output", **line.given)
        except TypeError as error:
            faults.append(f"{line}: {line.module}.{line.function} does not take {line.given}: {error}")
        if "on" in line.given and line.given["on"] not in DESKTOPS:
            faults.append(f"{line}: no desktop {line.given['on']!r}; desktops.py has {', '.join(DESKTOPS)}")
    return report(faults, lines)


def run(name, program, output_dir):
    """Runs a scenario: its function(program, output_dir, given...). A scenario
    returns "skipped" where what it checks is not there to check."""
    line = next((line for line in table() if line.name == name), None)
    if line is None:
        print(f"no scenario {name!r} in scenario_table.txt", file=sys.stderr)
        return 2
    os.makedirs(output_dir, exist_ok=True)
    try:
        result = line.load()(program, output_dir, **line.given)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    if result == "skipped":
        return 77
    print("passed")
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--check"]:
        sys.exit(check())
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(run(sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]))
