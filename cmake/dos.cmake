# The MS-DOS programs, for the dos preset (cmake/dos-toolchain.cmake): zurvodat.com, from the
# core and platform/dos/dos.cpp, and launch.com, the test runner's helper (tests/dos/launch.cpp).
# Each links as an ELF file (for its map and symbols) and is then copied out as the flat image.
set(dos_linker_script ${PROJECT_SOURCE_DIR}/platform/dos/com.ld)

set_source_files_properties(platform/dos/memory_copy.cpp PROPERTIES COMPILE_OPTIONS -fno-lto)

function(add_dos_program name)
    add_executable(${name} ${ARGN} platform/dos/start.cpp platform/dos/memory_copy.cpp)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_options(${name} PRIVATE -T ${dos_linker_script}
                        -Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    set_target_properties(${name} PROPERTIES SUFFIX .elf LINK_DEPENDS ${dos_linker_script})
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}>
                ${CMAKE_CURRENT_BINARY_DIR}/${name}.com
        COMMENT "Making ${name}.com"
        VERBATIM)
endfunction()

add_dos_program(zurvodat ${ZURVODAT_CORE_SOURCES} platform/dos/dos.cpp)
add_dos_program(launch tests/dos/launch.cpp)
