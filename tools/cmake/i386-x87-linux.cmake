# The i386 toolchain with x87 arithmetic instead of SSE2, for one purpose:
# proving that the build comparison catches a build whose floating point
# differs. x87 keeps intermediates in 80-bit registers and rounds them to
# float32 only when they are stored, so the game's float32 results change.
# Never ship or test the game with it; tools/check/float-guard.sh x87 uses it.
include(${CMAKE_CURRENT_LIST_DIR}/i386-linux.cmake)

set(TETHRIX_I386_FLAGS "-m32 -mfpmath=387")
set(CMAKE_C_FLAGS_INIT "${TETHRIX_I386_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${TETHRIX_I386_FLAGS}")
