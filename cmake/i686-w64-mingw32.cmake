# The shipped form of the Windows tools: 32-bit x86 console programs, fully
# static (no libstdc++, libgcc or winpthread DLL to ship beside them).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
# 64-bit file offsets, for files over 2 GiB. time_t stays 32-bit here: the
# C runtime's and winpthreads' struct timespec are built with it, and a wider
# one (__MINGW_USE_VC2005_COMPAT) makes every timed wait and sleep that the
# C++ headers inline pass them garbage.
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The loader the test programs run under (see scripts/wine-run.sh).
set(GUESTTOOLS_WINE wine)
