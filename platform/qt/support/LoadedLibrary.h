#pragma once

// Functions of the system libraries that Qt has loaded, or that the program loads itself
// where it needs one (GIO, on GNOME: GnomeTextScaling.cpp), found by name when the
// program runs, with the types that the libraries' own headers give them.
//
// Qt's GUI library brings libxcb, xkbcommon and fontconfig at every start. The program
// does not link them itself: named by the program, a library stands among the first
// that the dynamic loader searches for every symbol of every library, and the start
// took 0.4 M more instructions (0.6 %; callgrind, offscreen, Qt 6.4) with the three
// linked. Only Qt's X11 platform brings xkbcommon's X11 part; linking it would load it
// on every start.

#include <dlfcn.h>

namespace controls {

// The function of this name among the libraries that the program has loaded; nullptr
// if none has it. Its type is the one that the library's header declares.
template <typename Function> Function loadedFunction(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// The library of this file name if it is loaded already; nullptr if it is not. It
// never loads one.
inline void* loadedLibrary(const char* file) {
    return dlopen(file, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
}

// The function of this name in a library; nullptr if it has none.
template <typename Function> Function functionOf(void* library, const char* name) {
    return reinterpret_cast<Function>(dlsym(library, name));
}

} // namespace controls

// A function of a loaded library by its own name, with its header's type; the same
// from one library.
#define CONTROLS_LOADED_FUNCTION(name) ::controls::loadedFunction<decltype(&name)>(#name)
#define CONTROLS_LIBRARY_FUNCTION(library, name)                                                   \
    ::controls::functionOf<decltype(&name)>(library, #name)
