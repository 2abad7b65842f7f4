# Toolchain for the Windows x86-64 build on a Debian host: mingw-w64's
# compilers with posix threads (std::thread and the atomics of the mixer),
# and SDL2 cross-built from Debian's source package by tools/windows-sdl2.sh
# into TETHRIX_WINDOWS_SDL2 (headers, import library, SDL2.dll, sdl2.pc).
# The C and C++ runtimes and winpthread are linked in (-static), so the
# programs need only Windows' own DLLs and SDL2.dll beside them.
# Programs built here run on the host under wine, through
# CMAKE_CROSSCOMPILING_EMULATOR, in one wine prefix of the build tree
# (TETHRIX_WINE_PREFIX, made by tools/build.sh windows), with SDL2.dll on
# wine's path.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

get_filename_component(tethrix_source_root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(TETHRIX_WINDOWS_SDL2 "${tethrix_source_root}/build/windows-sdl2/install"
    CACHE PATH "SDL2 cross-built for Windows x86-64 (tools/windows-sdl2.sh)")
set(TETHRIX_WINE_PREFIX "${tethrix_source_root}/build/windows-wine"
    CACHE PATH "The wine prefix that the Windows build's programs run in")
# The checks that CMake compiles see the same two places.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TETHRIX_WINDOWS_SDL2 TETHRIX_WINE_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TETHRIX_WINDOWS_SDL2})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must report the Windows SDL2 alone.
set(ENV{PKG_CONFIG_LIBDIR} "${TETHRIX_WINDOWS_SDL2}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# wine's own lines stay off stderr; .NET and the browser engine, which a new
# prefix would offer to install, are not wanted.
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${TETHRIX_WINE_PREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    WINEPATH=Z:${TETHRIX_WINDOWS_SDL2}/bin wine)
