# The browser build: the engine, the game library and the page (web/), compiled by Debian's
# emscripten against the libraries scripts/wasm-deps builds once per machine. The server, the
# tools, the tests and the asset generator are host programs and stay in the native build; the
# page packs the asset folder a native build generated.
set(LUSTRAX_WASM_DEPS "" CACHE PATH "the prefix scripts/wasm-deps printed")
if(NOT EXISTS "${LUSTRAX_WASM_DEPS}/.complete")
  message(FATAL_ERROR "LUSTRAX_WASM_DEPS must name a finished scripts/wasm-deps prefix (got \"${LUSTRAX_WASM_DEPS}\")")
endif()
set(LUSTRAX_WEB_ASSET_DIR "" CACHE PATH "the asset folder of a native build (build/<dir>/assets)")
if(NOT EXISTS "${LUSTRAX_WEB_ASSET_DIR}/Fonts/ROBOTO-REGULAR.TTF")
  message(FATAL_ERROR "LUSTRAX_WEB_ASSET_DIR must name a native build's asset folder (got \"${LUSTRAX_WEB_ASSET_DIR}\")")
endif()

# Debian's emscripten runs its JavaScript optimiser at link time with node, which finds Debian's
# acorn module only through NODE_PATH.
find_path(LUSTRAX_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${LUSTRAX_NODE_MODULES})

# Emscripten looks for libraries only under its root paths.
list(APPEND CMAKE_FIND_ROOT_PATH ${LUSTRAX_WASM_DEPS})
list(APPEND CMAKE_PREFIX_PATH ${LUSTRAX_WASM_DEPS})
set(ZLIB_ROOT ${LUSTRAX_WASM_DEPS})

# Emscripten's own sysroot has an SDL2 package that would pull its download-only port: name ours.
foreach(lib SDL2 SDL2_image SDL2_ttf SDL2_mixer pugixml)
  set(${lib}_DIR ${LUSTRAX_WASM_DEPS}/lib/cmake/${lib})
endforeach()
find_package(Threads REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(pugixml CONFIG REQUIRED)
find_package(ZLIB REQUIRED)
# Static-only builds name their targets X::X-static; the engine links X::X.
foreach(lib SDL2 SDL2_image SDL2_ttf SDL2_mixer)
  if(NOT TARGET ${lib}::${lib} AND TARGET ${lib}::${lib}-static)
    add_library(${lib}::${lib} INTERFACE IMPORTED)
    target_link_libraries(${lib}::${lib} INTERFACE ${lib}::${lib}-static)
  endif()
endforeach()

# RapidJSON is headers only: the host's copy, alone in a folder of its own so that no other host
# header can reach the WebAssembly compile.
find_path(LUSTRAX_HOST_RAPIDJSON rapidjson/document.h PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(RAPIDJSON_INCLUDE_DIRS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${RAPIDJSON_INCLUDE_DIRS})
file(CREATE_LINK ${LUSTRAX_HOST_RAPIDJSON}/rapidjson ${RAPIDJSON_INCLUDE_DIRS}/rapidjson SYMBOLIC)

add_subdirectory(engine)
include(cmake/GameLibrary.cmake)
add_subdirectory(web)
