#pragma once

// What stands in front of Qt's bridge to the accessibility bus. Any program of the
// session may call the bus, with any arguments; Qt's bridge reads a call's arguments
// without looking at how many it has, and some of its answers never come. So every
// call to the program's accessible objects passes here first:
//
// - a call whose arguments are not those that the bridge declares for the method (or
//   for the property, through org.freedesktop.DBus.Properties) is refused with an
//   error, as is a call with arguments to a method that the bridge does not declare;
// - the text's words, sentences and lines, a character and the text's stretches inside
//   a rectangle are answered here (see TextBoundaries.h), and so is text put in (its
//   length is given in bytes of UTF-8, as GTK takes it), and the places that
//   ScreenExtents.h answers;
// - everything else goes to Qt's bridge.

namespace controls {

// Puts the front in place once Qt's bridge is on the bus; called whenever
// accessibility becomes active, and a no-op once the front stands.
void standInFrontOfBridge();

} // namespace controls
