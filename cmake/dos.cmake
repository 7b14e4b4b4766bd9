# The MS-DOS programs, for the dos preset (cmake/dos-toolchain.cmake): zurvodat.com here, from
# the core, its entry point and the DOS services; add_dos_program is also there for the tests'
# own programs. Each links as an ELF file (for its map and symbols) and is then copied out as
# the flat image, into the top of the build folder.
set(dos_runtime ${ZURVODAT_SOURCE_ROOT}/platform/dos)
set(dos_linker_script ${dos_runtime}/com.ld)

set_source_files_properties(${dos_runtime}/memory_copy.cpp PROPERTIES COMPILE_OPTIONS -fno-lto)

function(add_dos_program name)
    add_executable(${name} ${ARGN} ${dos_runtime}/start.cpp ${dos_runtime}/memory_copy.cpp)
    target_include_directories(${name} PRIVATE ${ZURVODAT_SOURCE_ROOT})
    zurvodat_warnings(${name})
    target_link_options(${name} PRIVATE -T ${dos_linker_script}
                        -Wl,-Map=${PROJECT_BINARY_DIR}/${name}.map)
    set_target_properties(${name} PROPERTIES SUFFIX .elf LINK_DEPENDS ${dos_linker_script})
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}>
                ${PROJECT_BINARY_DIR}/${name}.com
        COMMENT "Making ${name}.com"
        VERBATIM)
endfunction()

add_dos_program(zurvodat ${ZURVODAT_CORE_SOURCES} src/entry/dos.cpp src/platform/dos/dos.cpp)
