# Cross-compiles for 64-bit Windows with Debian's mingw-w64 g++. Linked statically, so that the
# program needs nothing beyond the DLLs every Windows system has, and stripped: the runtime's
# start-up objects bring debug information many times the size of the program itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZURVODAT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER ${ZURVODAT_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${ZURVODAT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZURVODAT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
