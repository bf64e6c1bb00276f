# Cross-compiles for 64-bit Windows with mingw-w64 against a Qt built for the target (scripts/windows.sh
# builds one). Unlike mingw-w64.cmake, the compiler's runtime is linked as DLLs: the Qt DLLs use
# libstdc++-6.dll, and one copy of the C++ runtime in a process keeps exceptions and allocations across
# DLL boundaries sound. The installer ships the three runtime DLLs beside the programs.
#   cmake -S . -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-qt.cmake \
#         -DKELVANE_WINDOWS_PREFIX=<Qt prefix>[;<QCustomPlot prefix>]
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KELVANE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELVANE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVANE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KELVANE_MINGW_PREFIX}-windres)

# The prefixes of the libraries built for the target join the search roots; try_compile projects see
# the same value.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KELVANE_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${KELVANE_MINGW_PREFIX} ${KELVANE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# zlib from Debian's libz-mingw-w64-dev: its static library, so no zlib DLL needs to lie beside the programs.
set(ZLIB_USE_STATIC_LIBS ON)

find_program(KELVANE_WINE NAMES wine64 wine)
if(KELVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVANE_WINE})
endif()
