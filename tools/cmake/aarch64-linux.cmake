# Toolchain for the arm64 build on an x86-64 Debian host with multiarch:
# Debian's aarch64-linux-gnu cross compilers and the arm64 libraries. The
# project's -ffp-contract=off matters most here: GCC fuses multiplies and
# adds by default on arm64, which changes the game's float32 results.
# Programs built here run on the host under qemu-aarch64, through
# CMAKE_CROSSCOMPILING_EMULATOR, with the arm64 C library of
# /usr/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(TETHRIX_ARM64_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${TETHRIX_ARM64_SYSROOT})

set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/lib/aarch64-linux-gnu ${TETHRIX_ARM64_SYSROOT})
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu)
set(CMAKE_PREFIX_PATH /usr/lib/aarch64-linux-gnu)
# Programs (the shell, pkg-config) are the host's; libraries and headers the
# target's, which Debian puts in the multiarch directories and /usr/include.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config must report the arm64 libraries, not the host's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
