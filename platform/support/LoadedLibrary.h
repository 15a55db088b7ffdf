#pragma once

// Functions of a system library that only some of Qt's plugins load (the X11 platform
// plugin loads xkbcommon's X11 part), found by name when the program runs. Linking the
// library would load it on every start, also where the plugin that needs it is not
// used. Their user takes the functions' types from the library's own header.

#include <dlfcn.h>

namespace controls {

// The library of this file name if it is loaded already; nullptr if it is not. It
// never loads one.
inline void* loadedLibrary(const char* file) {
    return dlopen(file, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
}

// Sets function to the library's function of this name; to nullptr if it has none.
template <typename Function>
void findFunction(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(library, name));
}

} // namespace controls
