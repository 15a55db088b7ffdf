#include "platform/win32/support/SystemFunction.h"

#include <cwchar>

namespace controls::win32 {

namespace {

// A system library, loaded from the system's folder alone, never from the program's:
// a file of that name beside the program is not taken for it. Windows 7 without its
// update of 2011 (KB2533623) does not know the flag that says so, and is given the
// folder's path instead.
HMODULE loadSystemLibrary(const wchar_t* library) {
    if (HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
        return module;
    if (GetLastError() != ERROR_INVALID_PARAMETER)
        return nullptr;
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + 1 + std::wcslen(library) >= MAX_PATH)
        return nullptr;
    path[length] = L'\\';
    std::wcscpy(path + length + 1, library);
    return LoadLibraryW(path);
}

} // namespace

FARPROC findSystemFunction(const wchar_t* library, const char* name) {
    // A library that the process has loaded already is the one it uses: COMCTL32 of
    // version 6, which the system loads for the first control, as the manifest asks.
    HMODULE module = GetModuleHandleW(library);
    if (!module)
        module = loadSystemLibrary(library);
    return module ? GetProcAddress(module, name) : nullptr;
}

} // namespace controls::win32
