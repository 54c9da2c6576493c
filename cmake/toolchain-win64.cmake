# win64: x86_64-w64-mingw32.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VEXA_TRIPLET x86_64-w64-mingw32)
set(VEXA_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
