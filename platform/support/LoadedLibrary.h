#pragma once

// A few functions of a system library that Qt has loaded already, found by name when
// the program runs. Their user declares them itself rather than through the library's
// headers, which would make the library a need of the build.

#include <dlfcn.h>

namespace controls {

// The library of this file name, already loaded or loaded now; nullptr if there is none.
inline void* loadedLibrary(const char* file) {
    return dlopen(file, RTLD_LAZY | RTLD_LOCAL);
}

// Sets function to the library's function of this name; to nullptr if it has none.
template <typename Function>
void findFunction(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(library, name));
}

} // namespace controls
