#!/usr/bin/python3
"""The program's Windows build against the floor under Wine: the size of each file, and
the time from starting each to its first window shown, with one wineserver kept for
all the starts, as a person's session keeps it. Paired rounds start each program once,
in alternating order. Usage: run.py WINDOWS_BUILD_DIR [RUNS]"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "win32"))
from wine import Run, Session, stop  # noqa: E402

build = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 40
PROGRAMS = {"controls-demo.exe": "Form1", "controls-floor.exe": "Floor"}


def start_to_shown(session, probe, program, title):
    """Seconds from starting the program to its window shown, by the probe's watch."""
    started = time.monotonic()
    process = subprocess.Popen(["wine", os.path.join(build, program)], env=session.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        if not probe.ask(f"waitshown {title.replace(' ', '+')} 30000")["shown"]:
            raise RuntimeError(f"{program} showed no window")
        return time.monotonic() - started
    finally:
        stop(process)


def quartiles(values):
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]


def main():
    state = os.path.join(build, "bench-session")
    session = Session.start(state)
    try:
        # The probe alone, started with the session's first program, waits for windows.
        probe = Run(session, os.path.join(build, "controls-floor.exe"), os.path.join(build, "controls-probe.exe"))
        probe.ask("waitshown Floor 30000")
        stop(probe.process)
        times = {program: [] for program in PROGRAMS}
        for round_ in range(runs):
            order = list(PROGRAMS) if round_ % 2 == 0 else list(reversed(PROGRAMS))
            for program in order:
                times[program].append(start_to_shown(session, probe, program, PROGRAMS[program]))
        probe.end()
    finally:
        session.end()

    differences = [a - b for a, b in zip(times["controls-demo.exe"], times["controls-floor.exe"])]
    low, high = quartiles(differences)
    print(f"{'':32} {'controls-demo.exe':>18} {'floor':>10}")
    print(f"{'file size (bytes)':32} {os.path.getsize(os.path.join(build, 'controls-demo.exe')):>18} "
          f"{os.path.getsize(os.path.join(build, 'controls-floor.exe')):>10}")
    print(f"{'start to window shown (ms, median)':32} {statistics.median(times['controls-demo.exe']) * 1000:>18.1f} "
          f"{statistics.median(times['controls-floor.exe']) * 1000:>10.1f}")
    print(f"paired difference: median {statistics.median(differences) * 1000:+.1f} ms, "
          f"interquartile range {low * 1000:+.1f} to {high * 1000:+.1f} ms over {runs} rounds; "
          f"load average {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
