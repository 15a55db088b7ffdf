#pragma once

// The one place where the platform finds a function of a system library at run time:
// a function that a later Windows added, which the program must not import, so that it
// starts on the earliest Windows that its manifest names (Dpi.h).

#include <windows.h>

namespace controls::win32 {

// The function of that name in a system library, or null where this Windows lacks
// either. The library is loaded from the system's folder when the process has not
// loaded it yet. This function is alone in its unit, so that a test build can put its
// own in its place and stand for an older Windows (tests/win32/older_windows.cpp).
FARPROC findSystemFunction(const wchar_t* library, const char* name);

// The same, typed as the caller declares it.
template <typename Function> Function systemFunction(const wchar_t* library, const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(findSystemFunction(library, name)));
}

} // namespace controls::win32
