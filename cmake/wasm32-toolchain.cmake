# The core as a WebAssembly module for the browser page, with the clang and wasm-ld (lld) that
# Debian ships: freestanding, no C or C++ library, so the module imports nothing at all.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32)

# Read by CMakeLists.txt, which then builds the module (and the page) and nothing else.
set(ZURVODAT_TARGET wasm)

# The compiler checks can't link a program without an entry point.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Bulk memory turns the core's copies into memory.copy instructions instead of calls to a
# memcpy no library provides; every browser with WebAssembly of this decade has it. The stack
# pointer is exported (a mutable global) so that the page can put it back between runs and
# reuse one instance as a fresh one.
set(CMAKE_CXX_FLAGS_INIT "-ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics -mbulk-memory -mmutable-globals")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-nostdlib -Wl,--no-entry -Wl,--gc-sections -Wl,--strip-all -Wl,--export=__stack_pointer")
