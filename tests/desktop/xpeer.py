#!/usr/bin/env python3
"""Another X client of the session, not a kind one: it owns a selection and serves
it badly, drags odd data over a window and drops it, or sends a window events that
no keyboard made. Each way is a mode:

    xpeer.py own SELECTION KIND     owns the selection (CLIPBOARD or PRIMARY) and
                                    serves it as KIND says (see Owner); prints
                                    "owned" once it owns it and "asked" for each
                                    request
    xpeer.py drop WINDOW X Y KIND   drags data of the kind (see Dragger) over the
                                    window, at (X, Y) on the screen, and drops it
    xpeer.py events WINDOW SEED     sends the window client messages and key events
                                    of every kind, with the seed's random data
    xpeer.py enter WINDOW SOURCE    tells the window that a drag from the window SOURCE
                                    has entered it, and nothing more

A mode that dies does so in the middle of its work, as a crashed program does."""

import os
import random
import sys
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event

def events_for(connection, seconds):
    """The events that come to the connection within so many seconds, as they come."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if connection.pending_events():
            yield connection.next_event()
        else:
            time.sleep(0.01)


# Text for the selection and the drops.
MEGABYTE = ("tail " * (1024 * 1024 // 5)).encode()
NOT_UTF8 = b"ok\xff\xfe\xc3(z\xe2\x82"
# How much of a large transfer goes in one piece (the INCR protocol).
PIECE = 64 * 1024


def atom(connection, name):
    return connection.intern_atom(name)


class Owner:
    """A selection's owner, serving it as kind says:
    text:NAME   the text in the file NAME, as UTF8_STRING, in pieces if it is large
    not-utf8    bytes that are not UTF-8, as UTF8_STRING
    odd         only targets that are not text (an image, an odd MIME type, MULTIPLE)
    bogus       a list of targets that are no atoms at all, and text for none of them
    lying       UTF8_STRING among its targets, then data of another type for it
    mute        its targets, then no answer to the request for the text
    dies        the megabyte in pieces, dying after the first"""

    def __init__(self, selection, kind):
        self.connection = display.Display()
        self.kind = kind
        self.window = self.connection.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.selection = atom(self.connection, selection)
        self.targets = atom(self.connection, "TARGETS")
        self.utf8 = atom(self.connection, "UTF8_STRING")
        self.incr = atom(self.connection, "INCR")
        self.data = {"not-utf8": NOT_UTF8, "dies": MEGABYTE, "lying": b"\x01\x02\x03\x04"}.get(kind, b"")
        if kind.startswith("text:"):
            with open(kind[5:], "rb") as file:
                self.data = file.read()
        self.pending = {}  # Transfers in pieces: (requestor, property) -> what is left.

    def offered(self):
        if self.kind == "odd":
            names = ["image/png", "application/x-odd;charset=\xff", "MULTIPLE", "TIMESTAMP"]
            return [self.targets] + [atom(self.connection, name) for name in names]
        if self.kind == "bogus":
            return [self.targets] + [0x7fff0000 + index for index in range(2000)]
        return [self.targets, self.utf8]

    def run(self):
        self.window.set_selection_owner(self.selection, X.CurrentTime)
        self.connection.flush()
        if self.connection.get_selection_owner(self.selection) != self.window:
            sys.exit("could not own the selection")
        print("owned", flush=True)
        while True:
            happened = self.connection.next_event()
            if happened.type == X.SelectionRequest:
                self.answer(happened)
            elif happened.type == X.PropertyNotify and happened.state == X.PropertyDelete:
                self.next_piece(happened.window, happened.atom)
            elif happened.type == X.SelectionClear:
                return

    def notify(self, request, property):
        request.requestor.send_event(event.SelectionNotify(
            time=request.time, requestor=request.requestor, selection=request.selection,
            target=request.target, property=property))
        self.connection.flush()

    def answer(self, request):
        # Told at once, so that the test knows that the paste has begun.
        print("asked", flush=True)
        property = request.property or request.target
        if request.target == self.targets:
            request.requestor.change_property(property, Xatom.ATOM, 32, self.offered())
            self.notify(request, property)
        elif self.kind == "mute":
            return
        elif self.kind in ("odd", "bogus"):
            # Garbage of the type asked for, whatever was asked.
            request.requestor.change_property(property, request.target, 8, os.urandom(300))
            self.notify(request, property)
        elif request.target != self.utf8:
            self.notify(request, X.NONE)
        elif self.kind == "lying":
            request.requestor.change_property(property, Xatom.ATOM, 32, [1, 2, 3, 0xffffffff])
            self.notify(request, property)
        elif len(self.data) > PIECE:
            request.requestor.change_attributes(event_mask=X.PropertyChangeMask)
            request.requestor.change_property(property, self.incr, 32, [len(self.data)])
            self.pending[(request.requestor.id, property)] = (request.requestor, self.data)
            self.notify(request, property)
        else:
            request.requestor.change_property(property, self.utf8, 8, self.data)
            self.notify(request, property)

    def next_piece(self, window, property):
        key = (window.id, property)
        if key not in self.pending:
            return
        requestor, left = self.pending[key]
        piece, left = left[:PIECE], left[PIECE:]
        requestor.change_property(property, self.utf8, 8, piece)
        self.connection.flush()
        if self.kind == "dies":
            os._exit(0)
        if piece:
            self.pending[key] = (requestor, left)
        else:
            del self.pending[key]


class Dragger:
    """A drag from another program over a window, by the XDND protocol, dropped at a
    point; the data served as kind says:
    text        a line of text, as text/plain;charset=utf-8
    odd         only types that are not text
    megabyte    a quarter of a megabyte of text
    dies        text, the source dying when the data is asked for
    bogus-types 500 types that are no atoms"""

    def __init__(self, target, x, y, kind):
        self.connection = display.Display()
        self.target = self.connection.create_resource_object("window", target)
        self.point = (x, y)
        self.kind = kind
        self.window = self.connection.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.names = {name: atom(self.connection, name) for name in (
            "XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndLeave",
            "XdndFinished", "XdndSelection", "XdndActionCopy", "text/plain;charset=utf-8",
            "text/plain", "UTF8_STRING", "image/png", "application/x-odd")}
        self.data = MEGABYTE if kind == "megabyte" else "dropped \U0001F600 text".encode()

    def types(self):
        if self.kind == "odd":
            return [self.names["image/png"], self.names["application/x-odd"]]
        if self.kind == "bogus-types":
            return [0x7ffe0000 + index for index in range(500)]
        return [self.names["text/plain;charset=utf-8"], self.names["UTF8_STRING"], self.names["text/plain"]]

    def send(self, message, data):
        self.target.send_event(event.ClientMessage(
            window=self.target, client_type=self.names[message], data=(32, data + [0] * (5 - len(data)))))
        self.connection.flush()

    def run(self):
        self.window.set_selection_owner(self.names["XdndSelection"], X.CurrentTime)
        source = self.window.id
        types = self.types()
        # The types beyond three are listed in a property of the source's window.
        more = 1 if len(types) > 3 else 0
        if more:
            self.window.change_property(atom(self.connection, "XdndTypeList"), Xatom.ATOM, 32, types)
        self.send("XdndEnter", [source, (5 << 24) | more] + (types[:3] + [0, 0, 0])[:3])
        x, y = self.point
        self.send("XdndPosition", [source, 0, (x << 16) | y, X.CurrentTime, self.names["XdndActionCopy"]])
        accepted = self.wait_for("XdndStatus", 5)
        self.send("XdndDrop", [source, 0, X.CurrentTime])
        print(f"dropped, {'accepted' if accepted else 'not accepted'}", flush=True)
        for happened in events_for(self.connection, 10):
            if happened.type == X.SelectionRequest:
                if self.kind == "dies":
                    os._exit(0)
                property = happened.property or happened.target
                # As much as one request carries without the big-requests extension.
                happened.requestor.change_property(property, happened.target, 8, self.data[:250000])
                happened.requestor.send_event(event.SelectionNotify(
                    time=happened.time, requestor=happened.requestor, selection=happened.selection,
                    target=happened.target, property=property))
                self.connection.flush()
            elif happened.type == X.ClientMessage and happened.client_type == self.names["XdndFinished"]:
                print("finished", flush=True)
                return

    def wait_for(self, message, seconds):
        for happened in events_for(self.connection, seconds):
            if happened.type == X.ClientMessage and happened.client_type == self.names[message]:
                return happened.data[1][1] & 1
        return False


def send_events(target, seed):
    """Client messages of every kind that a window can be sent, with random data, and
    key events with random key codes and modifiers, all marked as sent by a client."""
    connection = display.Display()
    window = connection.create_resource_object("window", target)
    rng = random.Random(seed)
    names = ["WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "_NET_WM_SYNC_REQUEST",
             "_NET_WM_STATE", "_NET_ACTIVE_WINDOW", "_XEMBED", "XdndEnter", "XdndPosition", "XdndStatus",
             "XdndDrop", "XdndLeave", "XdndFinished", "_QT_SELECTION", "_COMPIZ_TOOLKIT_ACTION",
             "_GTK_SHOW_WINDOW_MENU", "MANAGER", "_NET_STARTUP_INFO", "_NET_STARTUP_INFO_BEGIN"]
    atoms = [atom(connection, name) for name in names]
    protocols = atom(connection, "WM_PROTOCOLS")
    # WM_DELETE_WINDOW closes a window, as its frame's close box does: it is sent only
    # to the secondary windows, whose closing hides them.
    closing = {atom(connection, "WM_DELETE_WINDOW")}
    sent = 0
    for _ in range(3000):
        kind = rng.choice(atoms + [rng.randrange(1, 1 << 29)])
        format = rng.choice((8, 16, 32))
        count = {8: 20, 16: 10, 32: 5}[format]
        values = [rng.choice((0, 1, 2, (1 << format) - 1, rng.randrange(1 << format), window.id))
                  & ((1 << format) - 1) for _ in range(count)]
        if kind == protocols and format == 32 and values[0] in closing:
            continue
        window.send_event(event.ClientMessage(window=window, client_type=kind, data=(format, values)))
        sent += 1
    for _ in range(1000):
        kind = rng.choice((event.KeyPress, event.KeyRelease))
        # No Alt, Ctrl or Super with the keys: an access key would open menus and
        # windows that the check afterwards expects closed.
        state = rng.choice((0, X.ShiftMask, X.LockMask, X.Mod2Mask, rng.randrange(1 << 16) & ~0x4c))
        window.send_event(kind(time=X.CurrentTime, root=connection.screen().root, window=window,
                               same_screen=1, child=X.NONE, root_x=rng.randrange(-5, 2000),
                               root_y=rng.randrange(-5, 2000), event_x=rng.randrange(-5, 400),
                               event_y=rng.randrange(-5, 400), state=state,
                               detail=rng.randrange(8, 256)), propagate=True)
        sent += 1
    connection.sync()
    print(f"sent {sent} events", flush=True)


def enter(target, source):
    """An XdndEnter message alone, naming any window as the drag's source."""
    connection = display.Display()
    window = connection.create_resource_object("window", target)
    window.send_event(event.ClientMessage(window=window, client_type=atom(connection, "XdndEnter"),
                                          data=(32, [source, 5 << 24, atom(connection, "text/plain"), 0, 0])))
    connection.sync()
    print("entered", flush=True)


def main():
    mode = sys.argv[1]
    if mode == "own":
        Owner(sys.argv[2], sys.argv[3]).run()
    elif mode == "drop":
        Dragger(int(sys.argv[2], 0), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]).run()
    elif mode == "enter":
        enter(int(sys.argv[2], 0), int(sys.argv[3], 0))
    elif mode == "events":
        send_events(int(sys.argv[2], 0), int(sys.argv[3]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
