# Run after linking the page: cmake -DJS=kelmo.js -DDATA=kelmo.data -P package_id.cmake
#
# Emscripten's file packager names the preloaded package with a random id, kept for a cache
# of packages that this page does not use. An id made from the package's bytes serves the same
# purpose and leaves the page the same from one build of a commit to the next.
file(READ "${JS}" js)
file(SHA256 "${DATA}" hash)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5" id
       "${hash}")
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${id}\"" fixed "${js}")
if(NOT fixed STREQUAL js)
    file(WRITE "${JS}" "${fixed}")
endif()
