# Read by cpack for each generator.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_KELMO_DEBIAN_LAYOUT)
    message(FATAL_ERROR "This build folder is not set up for the Debian package; "
                        "build the package with packaging/build-deb.sh")
endif()
