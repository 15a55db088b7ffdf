#pragma once

// A start-up measure: what the program does at start instead of Qt's default, to start
// sooner. The README lists what each measure saves; without it the program works the
// same, only starts more slowly.
//
// Qt's default: QFontconfigDatabase::populateFontDatabase (src/gui/text/unix/
// qfontconfigdatabase.cpp) calls FcInit, which reads every template in conf.avail as
// well. Measured on Qt 6.4 (Debian 12): 10.4 M instructions of 82.4 M. It can go once
// the bench (`bench/run`, with the call dropped) measures no saving; startup_test checks
// that the configuration loaded is fontconfig's own.

namespace controls::startup {

// Loads the font configuration before Qt does, without fontconfig's pass over every
// template in conf.avail.
void loadFontConfiguration();

} // namespace controls::startup
