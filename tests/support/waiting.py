"""Waiting for what can be seen, for the tests that drive the program from outside:
the desktop scenarios and the Windows tests alike."""

import time


class Failure(Exception):
    pass


def wait_until(condition, what, timeout=10.0, interval=0.05):
    """Polls condition until it returns something true, and returns that; fails naming
    what was awaited once timeout seconds have passed."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"waited {timeout:.0f} s for {what}")
        time.sleep(interval)
