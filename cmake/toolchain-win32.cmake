# win32: i686-w64-mingw32.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VEXA_TRIPLET i686-w64-mingw32)
set(VEXA_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
