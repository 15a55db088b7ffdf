#pragma once

// A start-up measure: what the program does at start instead of Qt's default, to start
// sooner. The README lists what each measure saves; without it the program works the
// same, only starts more slowly.

#include <QIcon>

namespace controls::startup {

// The program's icon, from the pixels compiled in rather than from image files.
QIcon programIcon();

} // namespace controls::startup
