# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix-thread compilers, whose
# C++ runtime has std::thread). Found on PATH, not pinned to a compiler version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TWINCATCH_MINGW_TARGET x86_64-w64-mingw32 CACHE STRING "mingw-w64 target triplet")

find_program(CMAKE_C_COMPILER NAMES ${TWINCATCH_MINGW_TARGET}-gcc-posix ${TWINCATCH_MINGW_TARGET}-gcc
  REQUIRED)
find_program(CMAKE_CXX_COMPILER
  NAMES ${TWINCATCH_MINGW_TARGET}-g++-posix ${TWINCATCH_MINGW_TARGET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TWINCATCH_MINGW_TARGET}-windres)
find_program(TWINCATCH_ADDR2LINE NAMES ${TWINCATCH_MINGW_TARGET}-addr2line)

# The target's headers and libraries only; programs (wine, sh) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TWINCATCH_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file to copy: the C++ runtime, libgcc and winpthread linked in, no DLL beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
