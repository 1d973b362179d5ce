# The browser build (emcmake cmake -G Ninja; scripts/web): the same engine, game and viewer
# code compiled to WebAssembly, with a browser window, input and progress store of its own.
# Debian's emscripten has no ports offline, so the header-only libraries come from Debian's
# packages through an include folder that holds only them (never all of /usr/include, whose
# C library headers are not emscripten's), SQLite is left out (progress lives in the
# browser's local storage), and Bullet is compiled from the vendored sources.

set(TAPSTORY_WEB_OUT ${CMAKE_BINARY_DIR}/site)
set(headers ${CMAKE_BINARY_DIR}/debian-include)
file(MAKE_DIRECTORY ${headers})
foreach(dir glm rapidjson)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/setup")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${headers}/${dir} SYMBOLIC)
endforeach()
set(font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
foreach(needed /usr/include/stb/stb_truetype.h ${font})
  if(NOT EXISTS ${needed})
    message(FATAL_ERROR "${needed} is missing: run scripts/setup")
  endif()
endforeach()

# Exceptions carry the engine's run-time errors (a dead Ref ends one hook call), so they must
# unwind; wasm's own exceptions are smaller and faster than the JavaScript emulation.
set(web_flags -fwasm-exceptions)
add_compile_options(${web_flags} -Wall -Wextra -Wno-unused-parameter
                    -Wno-deprecated-experimental-coroutine
                    # rapidjson's iterators compare in a way C++20 finds ambiguous; g++ accepts it
                    -Wno-ambiguous-reversed-operator)
add_link_options(${web_flags})

add_subdirectory(third_party/bullet)

file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS engine/*.cpp)
add_library(tapstory_engine OBJECT ${ENGINE_SOURCES})
target_include_directories(tapstory_engine PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(tapstory_engine SYSTEM PUBLIC ${headers} /usr/include/stb)
target_compile_definitions(tapstory_engine PUBLIC GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL
                           RAPIDJSON_HAS_STDSTRING=1)
if(TARGET bullet)
  target_link_libraries(tapstory_engine PUBLIC bullet)
endif()

file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS game/*.cpp)
add_library(tapstory_game OBJECT ${GAME_SOURCES})
target_link_libraries(tapstory_game PUBLIC tapstory_engine)

# The viewer without its GLFW window: the page's canvas is the browser's window.
file(GLOB_RECURSE VIEWER_SOURCES CONFIGURE_DEPENDS viewer/*.cpp)
list(FILTER VIEWER_SOURCES EXCLUDE REGEX "viewer/Window\\.cpp$")
# Natively Debian's libstb carries the implementations of the stb headers; here they are
# compiled once, from the same headers.
set(stb_impl ${CMAKE_BINARY_DIR}/stb_implementation.cpp)
file(WRITE ${stb_impl} "#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n"
     "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n"
     "#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb_truetype.h>\n")
set_source_files_properties(${stb_impl} PROPERTIES COMPILE_OPTIONS "-w")
add_library(tapstory_viewer OBJECT ${VIEWER_SOURCES} ${stb_impl})
target_link_libraries(tapstory_viewer PUBLIC tapstory_engine)

# The packed assets: what the scenes need, the replays (index.html?replay=NAME), and the font,
# copied from Debian's package so the page carries its own.
set(pack ${CMAKE_BINARY_DIR}/pack)
file(GLOB_RECURSE packed_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
add_custom_command(
  OUTPUT ${pack}/stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${pack}/assets
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets ${pack}/assets
  COMMAND ${CMAKE_COMMAND} -E copy ${font} ${pack}/assets/fonts/DejaVuSans.ttf
  COMMAND ${CMAKE_COMMAND} -DBUILD_LIST=${pack}/assets/build.json -P
          ${CMAKE_SOURCE_DIR}/cmake/CheckBuildList.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${pack}/stamp
  DEPENDS ${packed_sources} ${CMAKE_SOURCE_DIR}/cmake/CheckBuildList.cmake
  COMMENT "Packing the assets and the font for the page"
  VERBATIM)
add_custom_target(tapstory_web_assets DEPENDS ${pack}/stamp)

add_executable(tapstory app/web/main.cpp app/Session.cpp)
target_link_libraries(tapstory PRIVATE tapstory_viewer tapstory_game tapstory_engine)
add_dependencies(tapstory tapstory_web_assets)
set_target_properties(tapstory PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TAPSTORY_WEB_OUT})
target_link_options(tapstory PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=[ccall] --preload-file ${pack}/assets@/assets
  -lopenal)  # the viewer's sound (SoundPlayer) on Web Audio
set_property(TARGET tapstory APPEND PROPERTY LINK_DEPENDS ${pack}/stamp)

# The page itself, copied again whenever it changes (not only when the program links).
add_custom_command(
  OUTPUT ${TAPSTORY_WEB_OUT}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/app/web/index.html ${TAPSTORY_WEB_OUT}/index.html
  DEPENDS ${CMAKE_SOURCE_DIR}/app/web/index.html
  VERBATIM)
add_custom_target(tapstory_web_page ALL DEPENDS ${TAPSTORY_WEB_OUT}/index.html)
