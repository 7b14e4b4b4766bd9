# The WebAssembly module (cmake/wasm32-toolchain.cmake): the core and platform/wasm/wasm.cpp,
# whose own small <cstddef> and <cstdint> stand in for the C++ library's. With
# ZURVODAT_PAGE, also the browser page that carries the module inside it (web/build.js).
add_executable(zurvodat ${ZURVODAT_CORE_SOURCES} platform/wasm/wasm.cpp)
set_target_properties(zurvodat PROPERTIES SUFFIX .wasm)
target_include_directories(zurvodat PRIVATE ${PROJECT_SOURCE_DIR})
target_include_directories(zurvodat SYSTEM PRIVATE ${PROJECT_SOURCE_DIR}/platform/wasm/include)

option(ZURVODAT_PAGE "Build the browser page around the module" OFF)
if(ZURVODAT_PAGE)
    find_program(ZURVODAT_NODE NAMES node nodejs REQUIRED)
    file(GLOB zurvodat_page_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*)
    set(page ${PROJECT_BINARY_DIR}/zurvodat.html)
    add_custom_command(OUTPUT ${page}
        COMMAND ${ZURVODAT_NODE} ${PROJECT_SOURCE_DIR}/web/build.js $<TARGET_FILE:zurvodat>
                ${PROJECT_VERSION} ${page}
        DEPENDS zurvodat ${zurvodat_page_sources}
        COMMENT "Making zurvodat.html"
        VERBATIM)
    add_custom_target(page ALL DEPENDS ${page})
endif()
