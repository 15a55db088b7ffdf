// The handler that ends the program when an exception leaves a function that may not
// throw, or nothing catches one: it tells the user in a message box, where the C++
// runtime's own handler writes the exception's type to standard error, which a
// program of the GUI subsystem has nobody reading. Defining the runtime's name here
// puts this handler in the runtime's place, and keeps the runtime's, with GCC's
// demangler that it needs, out of the program's file (cmake/SmallWindowsFile.cmake).

#include "platform/win32/support/StandardError.h"

#include <windows.h>

#include <cstdlib>

namespace __gnu_cxx {

[[noreturn]] void __verbose_terminate_handler() {
    static bool terminating = false;
    if (!terminating) {
        terminating = true;
        controls::win32::writeErrorLine(
            {"controls-demo: an error that nothing handled ends the run"});
        MessageBoxW(nullptr, L"The program met an error that it cannot go on from, and ends.",
                    L"controls-demo", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
    // As abort ends a program, with its status, but without the C runtime's own box.
    std::_Exit(3);
}

} // namespace __gnu_cxx
