#pragma once

// A line on standard error, where whoever started the program from a console reads it.
// It is written piece by piece rather than formatted with printf, which would bring
// a formatter of its own into the program's file.

#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace controls::win32 {

inline void writeErrorLine(std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces)
        std::fwrite(piece.data(), 1, piece.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace controls::win32
