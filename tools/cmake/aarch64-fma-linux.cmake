# The arm64 toolchain with fused multiply-adds allowed (-ffp-contract=fast,
# GCC's default on arm64), for one purpose: proving that the build
# comparison catches a build whose floating point differs. A fused
# multiply-add rounds once where the game's float32 code rounds twice, so
# the game's results change. Never ship or test the game with it;
# tools/check/float-guard.sh fma uses it.
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux.cmake)

set(TETHRIX_FP_CONTRACT fast CACHE STRING "-ffp-contract= of every target: fast for this guard build")
