# The browser page (tools/web.sh builds it with emscripten): the game over the web face,
# kelmo.html with its .js, .wasm and the pictures preloaded in .data. Nothing of the desktop
# build (SDL, libpng, the tests) is needed here.

add_library(kelmo_face_web OBJECT platform/web/backend.cpp)
kelmo_layer(kelmo_face_web SEES platform-api platform-seam platform/software platform/web)

# What the page runs: its own game, recorded, or a recording opened on it.
add_library(kelmo_web_session OBJECT apps/web_session.cpp)
kelmo_layer(kelmo_web_session SEES platform-api platform-seam platform/common core game replay apps)

# The page's callbacks drive the frames: the face's part above the game.
add_library(kelmo_web_frame_driver OBJECT platform/web/frame_driver.cpp)
kelmo_layer(kelmo_web_frame_driver SEES platform-api game apps platform/web)

add_executable(kelmo apps/kelmo_web.cpp)
kelmo_layer(kelmo SEES platform-api game apps)
kelmo_link_game(kelmo PRIVATE kelmo_face_web)
# Every game is recorded, and an opened recording plays back.
target_link_libraries(kelmo PRIVATE kelmo_web_frame_driver kelmo_web_session kelmo_replay)

set(web_dir ${PROJECT_SOURCE_DIR}/platform/web)
# Everything the page preloads, under the names the game reads.
set(web_data skins)
if(EXISTS ${PROJECT_SOURCE_DIR}/font)
    list(APPEND web_data font)
endif()
set(preload_options)
set(preloaded_files)
foreach(folder IN LISTS web_data)
    # Quoted inside the option: the checkout's path may hold spaces.
    list(APPEND preload_options
         "SHELL:--preload-file \"${PROJECT_SOURCE_DIR}/${folder}@/${folder}\"")
    file(GLOB folder_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*)
    list(APPEND preloaded_files ${folder_files})
endforeach()

# Emscripten's optimiser requires Debian's acorn, which a node from elsewhere than Debian finds
# only through NODE_PATH.
include(${PROJECT_SOURCE_DIR}/cmake/debian_files.cmake)
kelmo_debian_package_file(acorn_package node-acorn acorn/package.json)
get_filename_component(acorn_folder "${acorn_package}" DIRECTORY)
get_filename_component(node_modules "${acorn_folder}" DIRECTORY)
set_target_properties(kelmo PROPERTIES
    SUFFIX .html
    LINK_DEPENDS "${web_dir}/shell.html;${web_dir}/page.js;${web_dir}/recording.js;${preloaded_files}"
    CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${node_modules}")
target_link_options(kelmo PRIVATE
    "SHELL:--shell-file \"${web_dir}/shell.html\""
    "SHELL:--js-library \"${web_dir}/page.js\""
    "SHELL:--js-library \"${web_dir}/recording.js\""
    ${preload_options}
    -sENVIRONMENT=web
    # The two pages, the pictures and the RGBA copy for the canvas fit with room to spare.
    -sINITIAL_MEMORY=64MB
    -sALLOW_MEMORY_GROWTH=1
    # The stack every emscripten gave before 3.1.27; later ones give 64 KiB, which reading a
    # picture file alone fills (its 64 KiB chunk), and the page then read memory out of bounds
    # (Debian 13's). TOTAL_STACK is the name old and new emscripten both know.
    -sTOTAL_STACK=5MB
    -sMINIFY_HTML=0
    -sEXPORTED_RUNTIME_METHODS=ccall)
add_custom_command(TARGET kelmo POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DJS=$<TARGET_FILE_DIR:kelmo>/kelmo.js
            -DDATA=$<TARGET_FILE_DIR:kelmo>/kelmo.data -P ${web_dir}/package_id.cmake
    VERBATIM)
# After the page's id is fixed: the service worker's version is the hash of the files as shipped.
include(${web_dir}/offline.cmake)
