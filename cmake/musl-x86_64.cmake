# A static Linux program on Debian's musl (musl-tools), for any x86-64 Linux whatever its C
# library. g++ keeps its own headers but takes musl's C headers and start-up through musl's
# specs file; the program needs nothing of the C++ library, so nothing of it is linked.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER g++)

set(ZURVODAT_MUSL_SPECS /usr/lib/x86_64-linux-musl/musl-gcc.specs)
# The specs file drops every standard include folder, so libstdc++'s header-only pieces are
# named again; they ask for glibc's version macro, which musl has no need to define.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpversion OUTPUT_VARIABLE ZURVODAT_GXX_MAJOR
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CMAKE_CXX_FLAGS_INIT
    "-specs=${ZURVODAT_MUSL_SPECS} -isystem /usr/include/c++/${ZURVODAT_GXX_MAJOR} \
-isystem /usr/include/x86_64-linux-gnu/c++/${ZURVODAT_GXX_MAJOR} '-D__GLIBC_PREREQ(major,minor)=0'")
# The compile flags go to the link too, the specs file with them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
