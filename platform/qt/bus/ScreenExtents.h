#pragma once

// Where the accessibility bus is told that things are on the screen. Qt's bridge to
// the bus reports every extent in Qt's logical pixels; on X11 at a scale other than 1
// (Xft.dpi 192, or QT_SCALE_FACTOR) the screen's pixels are more, and a magnifier or
// a screen reader's mouse review that follows the bus points beside the control.
// On X11 the extents that the bus asks for are therefore answered here in the
// screen's own pixels, and the points that it gives are taken in them; everything
// else goes to Qt's bridge unchanged. On Wayland, where a program knows no position on
// the screen, Qt's answers stand, but for the rectangle of a range of text, which is
// answered here everywhere (Qt's bridge asks for the rectangle of every offset between
// the two it is given, however far apart they are, and so never answers some calls).
//
// Where Qt goes wrong: AtSpiAdaptor::getExtents, getCharacterExtents, getRangeExtents
// and the point of GetAccessibleAtPoint and Contains (src/gui/accessible/linux/
// atspiadaptor.cpp) take QAccessibleInterface::rect() as it is, in logical pixels.
// Checked on Qt 6.4 (Debian 12) and Qt 6.8 (Debian 13); the desktop scenario
// qt_faults_on_the_bus measures Qt alone at scale 2 and fails once its extents are the
// screen's.

#include "platform/qt/textbox/TextBoxAccessible.h"

#include <QList>
#include <QPoint>

class QAccessibleInterface;
class QDBusConnection;
class QDBusMessage;

namespace controls {

// Answers a call of the bus that gives an extent, or turns the point of one that takes
// a point into logical pixels for Qt's bridge; false where the bridge is to answer
// it. The call's arguments are those that its signature on the bus declares.
bool answerExtents(QAccessibleInterface* iface, QDBusMessage& message,
                   const QDBusConnection& connection);

// How the rectangles of an object, given in Qt's logical pixels on the screen, are
// given on the bus in the coordinates that it asks for (0 the screen's, 1 the window's,
// 2 the parent's): moved and scaled alike. A logical point at `from` is at `onBus`.
struct BusPlacement {
    QPoint from;
    QPoint onBus;
    qreal ratio = 1;
    QRect map(const QRect& logical) const;
};
BusPlacement placementOnBus(QAccessibleInterface* iface, uint coordinates);

// The rectangle on the screen, in Qt's logical pixels, of the characters of an object's
// text from start to before end: all their rectangles together.
QRect textRangeRect(QAccessibleInterface* iface, int start, int end);

// The characters of an object's text that it shows, each with its rectangle: for a text
// box, those inside the box, which scrolls a text too long for it.
QList<CharacterRect> shownCharacters(QAccessibleInterface* iface);

} // namespace controls
