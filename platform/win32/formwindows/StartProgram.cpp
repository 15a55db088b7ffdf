// The start entry of the Win32 platform.

#include "platform/win32/formwindows/Win32Platform.h"
#include "platform/win32/support/StandardError.h"
#include "platform/win32/support/Wide.h"

#include <cstdlib>
#include <exception>

namespace controls {

void startProgram(const ProgramDescription& program) {
    std::exit(win32::runProgram(program, [](const ProgramDescription& described) {
        return std::make_unique<win32::Win32Platform>(described);
    }));
}

namespace win32 {

int runProgram(const ProgramDescription& program, MakePlatform makePlatform) {
    // The common controls of version 6, which the manifest asks for, draw the controls
    // in the system's own style; the system loads them with the first control
    // (CommonControls.h).
    try {
        return makePlatform(program)->run();
    } catch (const std::exception& error) {
        // Only the start form's window can fail outside a handler: the run cannot start.
        writeErrorLine({"controls-demo: ", error.what()});
        MessageBoxW(nullptr, widen(error.what()).c_str(), L"controls-demo", MB_OK | MB_ICONERROR);
        return 1;
    }
}

} // namespace win32

} // namespace controls
