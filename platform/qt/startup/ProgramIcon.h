#pragma once

// A start-up measure: what the program does at start instead of Qt's default, to start
// sooner. The README lists what each measure saves; without it the program works the
// same, only starts more slowly.
//
// Qt's default: a QIcon from image files loads the PNG reader (QImageReader,
// src/gui/image/qimagereader.cpp) and its plugins at start. Measured on Qt 6.4
// (Debian 12): 2.2 M instructions and 0.35 MiB. It can go once the bench measures no
// saving.

#include <QIcon>

namespace controls::startup {

// The program's icon, from the pixels compiled in rather than from image files.
QIcon programIcon();

} // namespace controls::startup
