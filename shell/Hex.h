#pragma once

#include <cstdint>
#include <string>

namespace controls {

// Appends a number in upper-case hexadecimal, with leading zeros to the given count of
// digits. The shell writes its numbers itself rather than through printf, which on
// Windows would bring a formatter of its own into the program's file.
inline void appendHex(std::string& text, std::uint32_t value, int digits) {
    constexpr char hexDigits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += hexDigits[(value >> shift) & 0xF];
}

} // namespace controls
