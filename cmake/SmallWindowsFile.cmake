# What keeps the program's Windows file small, in one place; CONTROLS_SMALL_FILE=OFF
# builds it the usual way (the README gives the sizes of both). It takes nothing that a
# user reaches:
# - code optimized for size, each function and datum in a section of its own, and the
#   sections that nothing reaches left out of the file;
# - no guard around the first use of a function's static objects, which only a second
#   thread would need: the program runs on one thread, and starts no other;
# - the C++ runtime's default terminate handler, which writes the type of the exception
#   to standard error, demangled by GCC's demangler (45 KB), where a program of the GUI
#   subsystem has no console to show it, gives way to the program's own, which shows a
#   message box (TerminateHandler.cpp).
# Formatting with printf would bring MinGW-w64's own printf (22 KB); the platform and
# the shell write their texts without it.
option(CONTROLS_SMALL_FILE "Keep the Windows program's file small" ON)
if(CONTROLS_SMALL_FILE)
    add_compile_options($<$<CONFIG:Release>:-Os> -ffunction-sections -fdata-sections
        -fno-threadsafe-statics)
    add_link_options(-Wl,--gc-sections)
endif()

# Gives an executable the program's terminate handler. It must be one of the
# executable's own objects, not a library's: the linker takes a library's object only
# for a name that nothing has defined yet, and the C++ runtime's object would then
# define it first.
function(small_windows_file target)
    if(CONTROLS_SMALL_FILE)
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/platform/win32/formwindows/TerminateHandler.cpp)
    endif()
endfunction()
