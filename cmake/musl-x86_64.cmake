# A static Linux program on Debian's musl (musl-tools), for any x86-64 Linux whatever its C
# library. musl's compiler driver is gcc with musl's C headers, start-up and library; it compiles
# C++ by the files' names, and links nothing of the C++ library, of which the program needs none.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-linux-musl-gcc)

# The driver drops every standard include folder, so libstdc++'s header-only pieces are named
# again; they ask for glibc's version macro, which musl has no need to define.
execute_process(COMMAND g++ -dumpversion OUTPUT_VARIABLE ZURVODAT_GXX_MAJOR
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(CMAKE_CXX_FLAGS_INIT
    "-isystem /usr/include/c++/${ZURVODAT_GXX_MAJOR} \
-isystem /usr/include/x86_64-linux-gnu/c++/${ZURVODAT_GXX_MAJOR} '-D__GLIBC_PREREQ(major,minor)=0'")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
