# Cross-compiles for 32-bit Windows with MinGW-w64. The -posix variant is the
# one whose C++ library has std::thread; the legacy DLL, which must load on
# Windows XP, picks the -win32 variant through TARNA_MINGW_THREADS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TARNA_MINGW_THREADS posix CACHE STRING "posix or win32")
set(triple i686-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-${TARNA_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${triple}-g++-${TARNA_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
