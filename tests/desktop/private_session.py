#!/usr/bin/python3
"""Runs a command in a private desktop session of its own, Xvfb with openbox and the
session and accessibility buses, with accessibility asked for as a screen reader's
start asks, and Qt told to use the X server; returns the command's exit status, and
stops every process that the session started. The tests that ask the program's
answers on the accessibility bus from inside the program run so (tests/bus)."""

import os
import subprocess
import sys

from desktop import Desktop


def main(command):
    desktop = Desktop(command[0], display="openbox")
    with desktop.start(with_program=False):
        return subprocess.run(command, env=dict(os.environ, QT_QPA_PLATFORM="xcb")).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
