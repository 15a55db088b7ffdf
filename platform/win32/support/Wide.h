#pragma once

// The system's text is UTF-16; the descriptions' texts are converted once, here.

#include <windows.h>

#include <string>
#include <string_view>

namespace controls::win32 {

inline std::wstring widen(std::string_view text) {
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

} // namespace controls::win32
