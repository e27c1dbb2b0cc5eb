# Play without a network: the web app manifest and its icons beside the page, and a service
# worker that keeps the page's files, versioned by their content (offline_version.cmake).
set(offline_sources
    ${web_dir}/kelmo.webmanifest
    ${web_dir}/kelmo-offline.js
    ${web_dir}/icons/kelmo-180.png
    ${web_dir}/icons/kelmo-192.png
    ${web_dir}/icons/kelmo-512.png
    ${web_dir}/kelmo-sw.js.in)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/kelmo-sw.js
    COMMAND ${CMAKE_COMMAND} -D web_dir=${web_dir} -D out=${CMAKE_BINARY_DIR}
            -P ${web_dir}/offline_version.cmake
    DEPENDS kelmo ${offline_sources} ${web_dir}/offline_version.cmake
    COMMENT "Service worker for this build's files"
    VERBATIM)
add_custom_target(kelmo_offline ALL DEPENDS ${CMAKE_BINARY_DIR}/kelmo-sw.js)
