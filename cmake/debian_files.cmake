# Where a Debian package put one of its files, asked of dpkg rather than written in, as the place
# may move from one Debian release to the next.
#
#   kelmo_debian_package_file(VARIABLE PACKAGE NAME)   the shortest of the package's paths that
#                                                      end in /NAME, or VARIABLE-NOTFOUND
function(kelmo_debian_package_file variable package name)
    set(found "${variable}-NOTFOUND")
    find_program(KELMO_DPKG_QUERY dpkg-query)
    if(KELMO_DPKG_QUERY)
        execute_process(COMMAND ${KELMO_DPKG_QUERY} -L ${package}
                        OUTPUT_VARIABLE package_files ERROR_QUIET)
        string(REPLACE "\n" ";" package_files "${package_files}")
        foreach(path IN LISTS package_files)
            string(LENGTH "${path}" length)
            if(path MATCHES "/${name}$" AND (NOT found OR length LESS shortest))
                set(found "${path}")
                set(shortest ${length})
            endif()
        endforeach()
    endif()
    set(${variable} "${found}" PARENT_SCOPE)
endfunction()
