# What an installed Der Kelmo brings besides its programs and pictures (man pages, AppStream
# metainfo, copyright and changelog), and the Debian package made of it all. The package is
# built from a build folder set up for it: packaging/build-deb.sh.

# Stand-ins until the project has a domain and a mail address of its own; AppStream wants its
# id to be a domain name turned round.
set(KELMO_APP_ID org.example.kelmo)
set(KELMO_PACKAGE_MAINTAINER "The Der Kelmo developers <kelmo@example.org>"
    CACHE STRING "Maintainer of the Debian package: name and mail address")
set(kelmo_packaging_out ${PROJECT_BINARY_DIR}/packaging)

# The release day as a Debian changelog writes it.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -d ${KELMO_RELEASE_DATE}
            "+%a, %d %b %Y %H:%M:%S +0000"
    OUTPUT_VARIABLE KELMO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)

# The copyright file carries the licence from LICENSE, reflowed the way Debian writes it.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission is hereby granted" licence_start)
string(SUBSTRING "${licence}" ${licence_start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " KELMO_LICENCE_TEXT " ${licence}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${kelmo_packaging_out}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/metainfo.xml.in
               ${kelmo_packaging_out}/${KELMO_APP_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kelmo.6.in ${kelmo_packaging_out}/kelmo.6 @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kelmo-replay.6.in ${kelmo_packaging_out}/kelmo-replay.6 @ONLY)
file(CONFIGURE OUTPUT ${kelmo_packaging_out}/changelog @ONLY CONTENT
"kelmo (@PROJECT_VERSION@) unstable; urgency=medium

  * Der Kelmo @PROJECT_VERSION@.

 -- @KELMO_PACKAGE_MAINTAINER@  @KELMO_RELEASE_DATE_RFC2822@
")
# Compressed as Debian wants them: best compression, no name or time stamp inside.
foreach(file kelmo.6 kelmo-replay.6 changelog)
    execute_process(COMMAND gzip -9nkf ${file} WORKING_DIRECTORY ${kelmo_packaging_out}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

install(FILES ${kelmo_packaging_out}/kelmo.6.gz ${kelmo_packaging_out}/kelmo-replay.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${kelmo_packaging_out}/${KELMO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${kelmo_packaging_out}/copyright ${kelmo_packaging_out}/changelog.gz
              ${PROJECT_SOURCE_DIR}/docs/replay.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME kelmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KELMO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small farming game")
# Lines of at most 80 characters, as Debian asks of a package description.
set(CPACK_PACKAGE_DESCRIPTION "\
Walk your farmer over a grass field with the arrow keys, lay out two plots,
sow, water and harvest tomatoes, carrots and lettuce, and trade at the house:
water and seeds for gold, your harvest for gold. All texts are German.

kelmo-replay plays the game without a window from a script of input, to
reproduce what a bug report tells.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Checked when cpack runs: a package of a build set up for another layout would look for its
# pictures where it does not put them.
set(CPACK_KELMO_DEBIAN_LAYOUT FALSE)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND CMAKE_INSTALL_BINDIR STREQUAL "games"
   AND CMAKE_INSTALL_DATADIR STREQUAL "share/games")
    set(CPACK_KELMO_DEBIAN_LAYOUT TRUE)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_checks.cmake)
include(CPack)
