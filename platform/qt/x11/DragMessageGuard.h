#pragma once

// A repair of Qt's X11 platform: another program can make a window of this program
// deaf by sending it one drag message.
//
// Qt's drop target takes the window named as the drag's source in an XdndEnter
// message on trust (QXcbDrag::handleEnter, src/plugins/platforms/xcb/qxcbdrag.cpp):
// to follow the source's list of actions it makes itself the one receiver of that
// window's events and sets the window's event mask to property changes only
// (startListeningForActionListChanges). Named as the source, a window of the program
// itself then gets no keys, no focus and no activation any more: its menus no longer
// open, by keys or by mouse, for the rest of the run. Any program of the session can
// send the message. Seen on Qt 6.4 (Debian 12) and Qt 6.8 (Debian 13).
//
// The guard drops, before Qt sees them, the drag messages that name a window of this
// program as the drag's source. None comes over the display's connection rightly: a
// drag from this program to its own windows is handled inside Qt, without messages.
// The desktop scenario "qt_deafened_by_a_drag_message" sends such a message to a window
// of Qt alone and fails, naming this guard, once Qt no longer has the fault.

#include <memory>

class QAbstractNativeEventFilter;

namespace controls {

// The guard, to be installed as a native event filter; none where the program does
// not run on X11.
std::unique_ptr<QAbstractNativeEventFilter> dragMessageGuard();

} // namespace controls
