# Cross build with mingw-w64, posix thread model. Included by the toolchain file of
# each architecture after it has set VEXA_TRIPLET, VEXA_ARCH and the processor.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER   ${VEXA_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEXA_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${VEXA_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VEXA_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
