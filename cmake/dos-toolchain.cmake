# MS-DOS .COM programs with the system g++: -m16 makes 32-bit code that runs in real mode (with
# operand- and address-size prefixes), so any 386 or later runs it. Debian's g++-multilib gives
# the 32-bit headers. Nothing of the C or C++ runtime is linked: platform/dos/start.cpp starts
# the program, platform/dos/com.ld lays out the image, and platform/dos/dos.cpp talks to DOS.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)

# Read by CMakeLists.txt, which then builds the DOS programs and nothing else.
set(ZURVODAT_TARGET dos)

# The compiler checks can't link a program without our start-up and linker script.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Small before fast: besides what a freestanding real-mode image needs, each flag here makes
# zurvodat.com smaller, as a build without it shows: -mpreferred-stack-boundary=2, -flto (the
# core's small functions inline across files), -Oz rather than -Os, and -fno-jump-tables. The
# same flags go to the link, where LTO compiles. The objects keep their plain code beside the
# LTO's (-ffat-lto-objects) so that CMake finds its compiler checks' strings in them: in LTO's
# bytes alone, some are encoded, which ones depending on the folder the tree is in.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-pic -fno-exceptions -fno-rtti -fno-threadsafe-statics \
-fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-ident \
-ffunction-sections -fdata-sections -fomit-frame-pointer \
-mpreferred-stack-boundary=2 -fno-jump-tables -flto -ffat-lto-objects")
# Set in the cache here, or CMake would add its own -Os after it.
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz" CACHE STRING "Flags of the MinSizeRel build")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-nostdlib -static -no-pie -Wl,--gc-sections -Wl,--build-id=none -Wl,-z,norelro \
-Wl,-z,noexecstack -Wl,--no-warn-rwx-segments")
