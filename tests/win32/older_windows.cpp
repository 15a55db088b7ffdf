// The program as it runs on an older Windows than the one under the tests: this unit's
// findSystemFunction takes the platform's place in the link, and finds no function
// that the Windows it stands for lacks (CONTROLS_STANDS_FOR: 0x0601 for Windows 7,
// 0x0603 for Windows 8.1). Each function that the platform asks for is named on
// standard error, found or refused, so that the test sees which fallbacks ran.

#include "platform/win32/support/SystemFunction.h"

#include <cstdio>
#include <cstring>

namespace controls::win32 {

namespace {

// The functions that the platform may look for, and the Windows that brought each.
struct KnownFunction {
    const char* name;
    int since;
};

constexpr KnownFunction knownFunctions[] = {
    {"GetDpiForWindow", 0x0A00},        {"AdjustWindowRectExForDpi", 0x0A00},
    {"GetSystemMetricsForDpi", 0x0A00}, {"SystemParametersInfoForDpi", 0x0A00},
    {"GetDpiForMonitor", 0x0603},       {"SetWindowSubclass", 0x0601},
    {"RemoveWindowSubclass", 0x0601},   {"DefSubclassProc", 0x0601},
};

void report(const char* what, const char* name) {
    std::fputs(what, stderr);
    std::fputs(name, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

} // namespace

FARPROC findSystemFunction(const wchar_t* library, const char* name) {
    for (const KnownFunction& function : knownFunctions) {
        if (std::strcmp(function.name, name) != 0)
            continue;
        if (function.since > CONTROLS_STANDS_FOR) {
            report("refused: ", name);
            return nullptr;
        }
        report("found: ", name);
        HMODULE module = GetModuleHandleW(library);
        if (!module)
            module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return module ? GetProcAddress(module, name) : nullptr;
    }
    // A function that this table does not know: the test names it.
    report("unknown: ", name);
    return nullptr;
}

} // namespace controls::win32
