#pragma once

// What stands in front of Qt's bridge to the accessibility bus. Any program of the
// session may call the bus, with any arguments; Qt's bridge reads a call's arguments
// without looking at how many it has, and some of its answers never come. So every
// call to the program's accessible objects passes here first:
//
// - a call whose arguments are not those that the bridge declares for the method (or
//   for the property, through org.freedesktop.DBus.Properties) is refused with an
//   error, as is a call with arguments to a method that the bridge does not declare;
// - the text's words, sentences and lines, a character and the text's ranges inside
//   a rectangle are answered here (see platform/qt/text/TextBoundaries.h), and so is
//   text put in (its length is given in bytes of UTF-8, as GTK takes it), and the
//   rectangles and points that ScreenExtents.h answers;
// - everything else goes to Qt's bridge.
//
// Where Qt goes wrong: AtSpiAdaptor::handleMessage and the functions that it calls
// (src/gui/accessible/linux/atspiadaptor.cpp) read message.arguments().at(n) without
// a look at the count, so Properties.GetAll, whose one argument is read as Get's two,
// ends the program; InsertText takes its length in UTF-16 units and puts in more than
// the call gave; getRangeExtents asks for every offset between its two, and never
// answers the largest. Checked on Qt 6.4 (Debian 12) and Qt 6.8 (Debian 13). The
// crash on GetAll was reported as QTBUG-107897 (October 2022, by the developers of a
// screen reader whose D-Bus library reads properties with GetAll); no report was found
// for the other two. The desktop scenario qt_faults_on_the_bus asks Qt alone each of
// these and fails, naming what may go, for each fault that Qt no longer has; the bus
// tests (tests/bus) ask the program's front the same calls from inside it.

namespace controls {

// Puts the front in place once Qt's bridge is on the bus; called whenever
// accessibility becomes active, and a no-op once the front stands.
void standInFrontOfBridge();

} // namespace controls
