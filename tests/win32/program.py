"""The Windows build itself: its files and resources, how the program ends on a run-time
error and when it is ended, and the test of the platform inside the process."""

import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import ACCESS_KEY, TITLE, VERSION, alt  # noqa: E402
from wine import Failure, text_of, wait_until  # noqa: E402
from driving import FOUND_AT_RUN_TIME, expect, show_by_keys  # noqa: E402

def scenario_resources(build, output):
    """The program file: 64-bit, the GUI subsystem, no library beyond Windows' own,
    and its icon group, version block and manifest."""
    import pefile

    program = pefile.PE(os.path.join(build, "controls-demo.exe"))
    expect(program.FILE_HEADER.Machine, 0x8664, "the machine (x86-64)")
    expect(program.OPTIONAL_HEADER.Subsystem, 2, "the subsystem (Windows GUI)")
    imported = sorted(entry.dll.decode().lower() for entry in program.DIRECTORY_ENTRY_IMPORT)
    windows_own = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "imm32.dll", "msvcrt.dll"}
    expect([dll for dll in imported if dll not in windows_own], [], "the libraries beyond Windows' own")
    # A function that Windows 7 lacks, imported, keeps the program from starting there;
    # COMCTL32, imported, would be loaded before Form1 is shown, which needs none of it.
    functions = {imported.name.decode() for entry in program.DIRECTORY_ENTRY_IMPORT
                 for imported in entry.imports if imported.name}
    expect(sorted(functions & set(FOUND_AT_RUN_TIME)), [], "the functions found at run time, imported")
    expect("comctl32.dll" in imported, False, "whether COMCTL32 is imported")
    # The C++ runtime's terminate handler, which writes to a console that the program
    # does not have, gave way to the program's own (TerminateHandler.cpp).
    with open(os.path.join(build, "controls-demo.exe"), "rb") as file:
        expect(b"terminate called after throwing" in file.read(), False, "the C++ runtime's terminate handler in the file")

    resources = {}
    for kind in program.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = program.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                resources.setdefault(kind.id, {})[name.id] = data
    RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24

    group = resources[RT_GROUP_ICON][1]
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    expect((reserved, kind, count), (0, 1, 3), "the icon group's header (three icons)")
    images = []
    for index in range(count):
        width, height, colours, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        expect(len(resources[RT_ICON][icon_id]), size, f"the size of icon {icon_id}")
        images.append((width, height, bits))
    expect(sorted(images), sorted([(32, 32, 1), (32, 32, 4), (16, 16, 4)]), "the icons: size and bits per pixel")

    fixed = program.VS_FIXEDFILEINFO[0]
    parts = [int(part) for part in VERSION["file"].split(".")] + [0, 0, 0]
    most, least = parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]
    expect((fixed.FileVersionMS, fixed.FileVersionLS), (most, least), f"the fixed file version ({VERSION['file']})")
    expect((fixed.ProductVersionMS, fixed.ProductVersionLS), (most, least), "the fixed product version")
    strings = {}
    translations = []
    for info in program.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                expect(table.LangID.lower(), b"040904b0", "the string table's language and code page")
                strings.update({key.decode(): value.decode() for key, value in table.entries.items()})
        if info.Key == b"VarFileInfo":
            translations = [var.entry[b"Translation"] for var in info.Var]
    expect((strings["FileVersion"], strings["ProductVersion"]), (VERSION["product"], VERSION["product"]),
           "the versions' texts")
    expect(translations, ["0x0409 0x04b0"], "the translation (U.S. English, code page 1200)")

    manifest = resources[RT_MANIFEST][1].decode()
    for needed in ("PerMonitorV2", 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
                   "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"):
        if needed not in manifest.replace("\n", " ").replace("  ", " "):
            raise Failure(f"the manifest lacks {needed}")
    print(f"controls-demo.exe: {os.path.getsize(os.path.join(build, 'controls-demo.exe'))} bytes")


def scenario_run_time_error(run, output):
    """A Show that fails raises the run-time error: a message box of no window that
    names the status, the form, its interface and the method; the run goes on."""
    wait_until(lambda: TITLE["Form1"] in run.shown(), "Form1 shown")
    run.activate(TITLE["Form1"])
    run.press(alt("DialogueBoxes"))
    wait_until(lambda: run.ask("popups")["popups"] == 1, "the menu of Dialogue Boxes")
    run.press(ACCESS_KEY["InputBoxes"])
    box = wait_until(lambda: (answer := run.ask("messagebox Run-time error"))["found"] and answer,
                     "the report of the run-time error")
    run.session.screenshot(os.path.join(output, "win32-run-time-error.png"))
    expect(box["owner"], 0, "the owner of the report")
    text = text_of(box["text"])
    for part in ("Show", "quest", "-2147467259", "{3552E2AD-EE3B-474C-ADEF-0B69155CD33C}"):
        if part not in text:
            raise Failure(f"the report {text!r} does not name {part!r}")
    run.press("Return")
    wait_until(lambda: not run.ask("messagebox Run-time error")["found"], "the report closed by Enter")
    show_by_keys(run, TITLE["foo"])
    expect(run.alive(), True, "the program after the report")


def scenario_terminate(run, output):
    """An exception that nothing may let through ends the run with a message box that
    says so, belonging to no window, and the status that abort gives."""
    box = wait_until(lambda: (answer := run.ask("messagebox controls-demo"))["found"] and answer,
                     "the box of the terminate handler")
    expect(box["owner"], 0, "the owner of the box")
    if "cannot go on" not in text_of(box["text"]):
        raise Failure(f"the box says {text_of(box['text'])!r}")
    run.session.screenshot(os.path.join(output, "win32-terminate.png"))
    run.press("Return")
    wait_until(lambda: run.process.poll() is not None, "the run ended once the box is closed", timeout=10)
    expect(run.process.returncode, 3, "the exit code")


def scenario_in_process(session, build, output):
    """The platform from inside the process (in_process.cpp): what a test from outside
    cannot see, where Wine's controls hide what the platform gave them."""
    try:
        done = subprocess.run(["wine", os.path.join(build, "controls-in-process.exe")], env=session.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    except subprocess.TimeoutExpired as timeout:
        raise Failure("the test inside the process did not end within 60 s") from timeout
    lines = done.stderr.decode(errors="replace").splitlines()
    failed = [line for line in lines if line.startswith("FAIL: ")]
    if done.returncode != 0 or failed or not any(line.endswith(" failed") for line in lines):
        raise Failure(f"inside the process, status {done.returncode}:\n  " +
                      "\n  ".join(failed or lines[-5:]))
    for line in lines:
        if line.startswith("WINE'S LIMIT: "):
            print(line)
