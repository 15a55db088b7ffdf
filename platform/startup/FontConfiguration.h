#pragma once

// A start-up measure: what the program does at start instead of Qt's default, to start
// sooner. The README lists what each measure saves; without it the program works the
// same, only starts more slowly.

namespace controls::startup {

// Loads the font configuration before Qt does, without fontconfig's pass over every
// template in conf.avail.
void loadFontConfiguration();

} // namespace controls::startup
