#!/usr/bin/python3
"""Runs the Windows build's scenarios of scenario_table.txt under Wine, in one session
that the tests share.

Usage: run.py start STATE_DIR      starts the session
       run.py end STATE_DIR        ends it
       run.py SCENARIO STATE_DIR WINDOWS_BUILD_DIR OUTPUT_DIR
                                   runs a scenario
       run.py check                checks every line of scenario_table.txt"""

import importlib
import inspect
import os
import subprocess
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from scenario_tables import name_faults, report, table_lines  # noqa: E402
from wine import Failure, Run, Session  # noqa: E402

# The scenarios, one to a line, with the function that runs each.
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenario_table.txt")
# What a scenario runs besides a program of the build, as the table writes it.
RUNS_FILES, RUNS_SESSION = "files", "session"


def scenarios():
    """The scenarios of the table, by name: (line number, function's name, what it
    runs)."""
    return {words[0]: (number, words[1] if len(words) > 1 else "", words[2] if len(words) > 2 else "")
            for number, words in table_lines(TABLE)}


def load(function):
    """A scenario's function, from its module.function."""
    module, _, name = function.partition(".")
    return getattr(importlib.import_module(module), name)


def check_table():
    """Fails, naming the line, unless every scenario of the table is given once, its
    function is found and takes what its line says it runs, and what it runs is files,
    the session or a program of the build's."""
    lines = table_lines(TABLE)
    faults = name_faults(lines)
    for number, words in lines:
        where = f"scenario_table.txt:{number} ({words[0]})"
        if len(words) != 3:
            faults.append(f"{where}: not NAME FUNCTION RUNS")
            continue
        try:
            function = load(words[1])
        except (ImportError, AttributeError, ValueError) as error:
            faults.append(f"{where}: {words[1]} is not found: {error}")
            continue
        takes = {RUNS_FILES: ("build", "output"), RUNS_SESSION: ("session", "build", "output")}.get(
            words[2], ("run", "output"))
        try:
            inspect.signature(function).bind(*takes)
        except TypeError as error:
            faults.append(f"{where}: {words[1]} does not take {', '.join(takes)}: {error}")
        if words[2] not in (RUNS_FILES, RUNS_SESSION) and not words[2].endswith(".exe"):
            faults.append(f"{where}: runs {words[2]!r}, neither files, session nor a program (.exe)")
    return report(faults, lines)


def broken_off(error):
    """Where a scenario stopped on an error other than a failure of its checks (the
    program gone, an answer that is not what the probe gives), and the error."""
    frame = traceback.extract_tb(error.__traceback__)[-1]
    return (f"broke off at {os.path.basename(frame.filename)}:{frame.lineno} ({frame.line}) "
            f"on {type(error).__name__}: {error}")


def main(argv):
    if len(argv) == 3 and argv[1] in ("start", "end"):
        if argv[1] == "start":
            Session.start(argv[2])
        else:
            Session.load(argv[2]).end()
        return 0
    if argv[1:] == ["check"]:
        return check_table()
    known = scenarios()
    if len(argv) != 5 or argv[1] not in known:
        print(__doc__, file=sys.stderr)
        return 2
    name, state, build, output = argv[1:]
    os.makedirs(output, exist_ok=True)
    _, function_name, program = known[name]
    function = load(function_name)
    try:
        if program == RUNS_FILES:
            function(build, output)
        elif program == RUNS_SESSION:
            function(Session.load(state), build, output)
        else:
            with Run(Session.load(state), os.path.join(build, program), os.path.join(build, "controls-probe.exe")) as run:
                try:
                    function(run, output)
                except Exception as error:
                    run.session.screenshot(os.path.join(output, f"win32-{name}-failure.png"))
                    if isinstance(error, (Failure, subprocess.CalledProcessError)):
                        raise
                    raise Failure(f"{broken_off(error)}; {run.state()}") from error
    except (Failure, subprocess.CalledProcessError) as failure:
        print(f"FAIL: {name}: {failure}", file=sys.stderr)
        return 1
    except Exception as error:
        print(f"FAIL: {name}: {broken_off(error)}", file=sys.stderr)
        return 1
    print(f"passed: {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
