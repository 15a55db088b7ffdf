#!/usr/bin/python3
"""Measures controls-demo against the hand-written baseline, side by side in one run,
and prints one table. Usage: run.py BUILD_DIR [RUNS]"""

import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from desktop import start_buses  # noqa: E402

build = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 100
PROGRAM = os.path.join(build, "controls-demo")
BASELINE = os.path.join(build, "bench", "controls-baseline")
FIRST_FRAME = os.path.join(build, "bench", "first_frame")
WINDOWS_BENCH = os.path.join(build, "bench", "form_windows_bench")
TEXT_BOX_BENCH = os.path.join(build, "bench", "text_box_bench")

work = tempfile.mkdtemp(prefix="bench.")
runtime = os.path.join(work, "runtime")
os.mkdir(runtime, 0o700)
base_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work,
            "XDG_RUNTIME_DIR": runtime, "LANG": "C.UTF-8"}
started = []


def spawn(command, env, **kwargs):
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True, **kwargs)
    started.append(process)
    return process


def stop(process):
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def buses(env, processes, label):
    """A session bus and the accessibility bus, as a desktop has them: without a
    session bus, every Qt program's start forks dbus-launch and waits for it."""
    start_buses(lambda command: processes.append(spawn(command, env)), env,
                os.path.join(work, f"bus-{label}"), accessibility=False)


def x_server(window_manager):
    """An X server with a session bus and the accessibility bus, and a window manager
    if asked; returns the environment to run in and the processes started, in order."""
    read_end, write_end = os.pipe()
    server = spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                    "-nolisten", "tcp", "-noreset"], base_env, pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        env = dict(base_env, DISPLAY=":" + pipe.readline().strip())
    processes = [server]
    buses(env, processes, env["DISPLAY"].lstrip(":"))
    if window_manager:
        processes.append(spawn(["openbox", "--sm-disable"], env))
        for _ in range(100):
            if "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                             capture_output=True, text=True).stdout:
                break
            time.sleep(0.1)
    return env, processes


def start_up(window_manager):
    """Rounds of one start of each, in alternating order: time to the first painted
    frame (ms) and peak memory (KiB)."""
    env, processes = x_server(window_manager)
    figures = {PROGRAM: ([], []), BASELINE: ([], [])}
    try:
        for round in range(runs):
            pair = (PROGRAM, BASELINE) if round % 2 == 0 else (BASELINE, PROGRAM)
            for program in pair:
                out = subprocess.run([FIRST_FRAME, program], env=env, capture_output=True, text=True,
                                     check=True, timeout=60).stdout.split()
                figures[program][0].append(float(out[0]))
                figures[program][1].append(int(out[1]))
    finally:
        for process in reversed(processes):
            stop(process)
    return figures


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def callgrind_total(path):
    with open(path) as dump:
        for line in dump:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise RuntimeError("callgrind wrote no total")


def output_on_x(command):
    """What a command prints on an X server of its own, without a window manager."""
    env, processes = x_server(window_manager=False)
    try:
        return subprocess.run(command, env=env, capture_output=True, text=True, check=True,
                              timeout=1200).stdout
    finally:
        for process in reversed(processes):
            stop(process)


def instructions(program, platform):
    """Instructions from exec until the program is idle, under callgrind, on Qt's
    offscreen platform or on an X server (with the buses either way)."""
    out = os.path.join(work, f"callgrind.{os.path.basename(program)}.{platform}")
    if platform == "xcb":
        env, processes = x_server(window_manager=True)
    else:
        env, processes = dict(base_env, QT_QPA_PLATFORM="offscreen"), []
        buses(env, processes, "offscreen")
    try:
        process = spawn(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", program], env)
        last, still = -1, 0
        while still < 3:
            time.sleep(0.5)
            ticks = cpu_ticks(process.pid)
            still = still + 1 if ticks == last else 0
            last = ticks
        stop(process)
    finally:
        for p in reversed(processes):
            stop(p)
    return callgrind_total(out)


def context_switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as status:
            for line in status:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


def idle_wakeups(program):
    """Context switches of all the program's threads in 10 s with only Form1 shown."""
    env, processes = x_server(window_manager=False)
    try:
        process = spawn([program], env)
        time.sleep(2)
        before = context_switches(process.pid)
        time.sleep(10)
        after = context_switches(process.pid)
        stop(process)
    finally:
        for p in reversed(processes):
            stop(p)
    return after - before


def in_process():
    out = output_on_x([WINDOWS_BENCH, "--benchmark_format=json"])
    results = {}
    for entry in json.loads(out)["benchmarks"]:
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[entry["time_unit"]]
        results[entry["name"].split("/iterations")[0]] = entry["real_time"] * scale  # milliseconds
    return results


# The text box's steps: what text_box_bench calls each, and how the table names it.
TEXT_BOX_STEPS = (("key-at-0", "one key typed into an empty box"),
                  ("key-at-1000", "one key typed at 1,000 units"),
                  ("key-at-32000", "one key typed at 32,000 units"),
                  ("refused-key", "a key refused at a full box"),
                  ("paste-1MiB", "1 MiB pasted into an empty box"),
                  ("select-all-delete", "select-all and delete at the limit"))


def text_box_instructions(who, step):
    """Instructions of one step in the text box alone, on the offscreen platform, from
    a box set up and painted before the count starts."""
    out = os.path.join(work, f"callgrind.text_box.{who}.{step}")
    env = dict(base_env, QT_QPA_PLATFORM="offscreen")
    subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=measuredStep",
                    f"--callgrind-out-file={out}", TEXT_BOX_BENCH, "step", who, step], env=env,
                   capture_output=True, check=True, timeout=1200)
    return callgrind_total(out)


def text_box_times(rounds):
    """Paired times of every step on an X server: the medians and the median of the
    paired ratios, in milliseconds."""
    out = output_on_x([TEXT_BOX_BENCH, "time", str(rounds)])
    return {fields[0]: tuple(float(f) for f in fields[1:]) for fields in map(str.split, out.splitlines())}


def load():
    return f"{os.getloadavg()[0]:.2f}"


def main():
    rows = []

    def row(figure, program, baseline, target, unit, digits=2):
        ratio = f"{program / baseline:.3f}" if baseline else ""
        base = f"{baseline:.{digits}f} {unit}" if baseline is not None else "-"
        rows.append((figure, f"{program:.{digits}f} {unit}", base, ratio, target, load()))

    for window_manager, label in ((False, "Xvfb"), (True, "Xvfb + openbox")):
        figures = start_up(window_manager)
        program, baseline = figures[PROGRAM][0], figures[BASELINE][0]
        # Each program figure is paired with the baseline figure of its own round.
        ratios = [p / b for p, b in zip(program, baseline)]
        differences = [p - b for p, b in zip(program, baseline)]
        quartiles = statistics.quantiles(differences, n=4)
        rows.append((f"start-up to first frame, {label}, paired median of {runs} rounds",
                     f"{statistics.median(program):.1f} ms", f"{statistics.median(baseline):.1f} ms",
                     f"{statistics.median(ratios):.3f}", "<= 0.95 x", load()))
        rows.append(("  paired difference, median and interquartile range",
                     f"{statistics.median(differences):+.1f} ms",
                     f"{quartiles[0]:+.1f} to {quartiles[2]:+.1f} ms", "", "", ""))
        # Each start's peak, as for the time: the median of the rounds, and the paired
        # difference. The resident pages of shared libraries vary by some tens of KiB
        # from start to start with the order in which pages happen to be touched.
        memory = (statistics.median(figures[PROGRAM][1]) / 1024, statistics.median(figures[BASELINE][1]) / 1024)
        row(f"peak resident memory, {label}, median of {runs} rounds", memory[0], memory[1],
            "<= baseline", "MiB")
        differences = [p - b for p, b in zip(figures[PROGRAM][1], figures[BASELINE][1])]
        quartiles = statistics.quantiles(differences, n=4)
        rows.append(("  paired difference, median and interquartile range",
                     f"{statistics.median(differences):+.0f} KiB",
                     f"{quartiles[0]:+.0f} to {quartiles[2]:+.0f} KiB", "", "", ""))

    for platform in ("offscreen", "xcb"):
        program_ir, baseline_ir = instructions(PROGRAM, platform), instructions(BASELINE, platform)
        row(f"instructions, exec until idle, {platform} (callgrind)", program_ir / 1e6,
            baseline_ir / 1e6, "<= 0.85 x", "M", digits=3)

    bench = in_process()
    for name in [key.split("/", 1)[1] for key in bench if key.startswith("buildProgramWindow/")]:
        row(f"build {name} from its description", bench[f"buildProgramWindow/{name}"],
            bench[f"buildBaselineWindow/{name}"], "", "ms", digits=4)
    row("first show of foo, command to painted frame", bench["firstShowProgram"],
        bench["firstShowBaseline"], "<= 2.5 ms", "ms", digits=3)
    row("show of foo again after hide", bench["reshowProgram"], bench["reshowBaseline"],
        "<= 0.4 ms", "ms", digits=3)
    row("ensure-instance step", bench["ensureInstance"] * 1e6, None, "", "ns", digits=2)

    targets = {"refused-key": ("<= 1.0 x", ""), "paste-1MiB": ("<= 0.2 x", "<= 0.5 x")}
    times = text_box_times(max(10, runs // 5))
    for step, label in TEXT_BOX_STEPS:
        program_ir, baseline_ir = (text_box_instructions(who, step) for who in ("program", "baseline"))
        row(f"text box: {label}, instructions (callgrind, offscreen)", program_ir / 1e6,
            baseline_ir / 1e6, targets.get(step, ("", ""))[0], "M", digits=3)
        program_ms, baseline_ms, ratio = times[step]
        rows.append((f"  the same, paired median time of {max(10, runs // 5)} rounds, X",
                     f"{program_ms:.3f} ms", f"{baseline_ms:.3f} ms", f"{ratio:.3f}",
                     targets.get(step, ("", ""))[1], load()))

    wakeups = (idle_wakeups(PROGRAM), idle_wakeups(BASELINE))
    row("wake-ups in 10 s idle, only Form1 shown", wakeups[0], wakeups[1], "0", "", digits=0)

    header = ("figure", "program", "baseline", "ratio", "target", "load")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    for line in [header, tuple("-" * w for w in widths)] + rows:
        print("  ".join(str(cell).ljust(width) for cell, width in zip(line, widths)).rstrip())
    print(f"load: the one-minute load average of the machine when each figure was taken; "
          f"{os.cpu_count()} processors")


try:
    main()
finally:
    for process in reversed(started):
        if process.poll() is None:
            stop(process)
    subprocess.run(["rm", "-rf", work])
