# Builds the program for 64-bit Windows with Debian's clang, on MinGW-w64's headers and
# libraries (those of g++-mingw-w64-x86-64) and its windres: a second compiler catches
# what one forgives.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET x86_64-w64-mingw32)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Clang looks for GCC's C++ library in a folder named by GCC's version alone; Debian
# names it by version and thread model (12-win32 on Debian 12, 14-win32 on Debian 13),
# so clang is given the folder of the newest version with Windows' own threads.
file(GLOB mingwGccFolders LIST_DIRECTORIES true /usr/lib/gcc/x86_64-w64-mingw32/*-win32)
list(SORT mingwGccFolders COMPARE NATURAL ORDER DESCENDING)
list(GET mingwGccFolders 0 mingwGcc)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${mingwGcc}/include/c++
    ${mingwGcc}/include/c++/x86_64-w64-mingw32 ${mingwGcc}/include/c++/backward)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${mingwGcc} -static")
