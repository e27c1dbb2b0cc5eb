# Each layer of the game sees only the folders below it. Its sources are compiled against an
# include root of its own in the build folder, holding links to exactly the folders (or, for the
# game-facing platform headers, the files) it may use, so an include against the layering fails
# to build instead of passing review unnoticed.
#
#   kelmo_layer(TARGET SEES folder... )   folder: a source folder such as core or platform/software;
#                                         "platform-api" stands for the game-facing platform headers.
function(kelmo_layer target)
    cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "SEES")
    set(root "${CMAKE_BINARY_DIR}/layers/${target}")
    file(REMOVE_RECURSE "${root}")
    foreach(seen IN LISTS layer_SEES)
        if(seen STREQUAL "platform-api")
            file(MAKE_DIRECTORY "${root}/platform")
            file(GLOB api_headers RELATIVE "${PROJECT_SOURCE_DIR}/platform"
                 "${PROJECT_SOURCE_DIR}/platform/*.h")
            list(REMOVE_ITEM api_headers backend.h events.h key_positions.h)
            foreach(header IN LISTS api_headers)
                file(CREATE_LINK "${PROJECT_SOURCE_DIR}/platform/${header}"
                     "${root}/platform/${header}" SYMBOLIC)
            endforeach()
        elseif(seen STREQUAL "platform-seam")
            # What a face and the shared platform calls agree on.
            file(MAKE_DIRECTORY "${root}/platform")
            foreach(header backend.h events.h key_positions.h)
                file(CREATE_LINK "${PROJECT_SOURCE_DIR}/platform/${header}"
                     "${root}/platform/${header}" SYMBOLIC)
            endforeach()
        else()
            get_filename_component(parent "${root}/${seen}" DIRECTORY)
            file(MAKE_DIRECTORY "${parent}")
            file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${seen}" "${root}/${seen}" SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} PRIVATE "${root}")
endfunction()
