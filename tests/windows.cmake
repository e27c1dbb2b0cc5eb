# What the Windows build tests, and what it leaves to the Linux build, with the reason.
#
# Run under Wine: the unit tests and the replay scripts (their output byte for byte the Linux
# build's). Left to Linux:
#   - the replay runner's own command-line tests: POSIX processes, rights, file size limits
#     and signals;
#   - the golden pictures of the replay scripts: kelmo-replay.exe writes no PNG;
#   - the recording round trips and the hardening runs: the headless game is the same code, and
#     under Wine they would take many minutes; a recording made by kelmo.exe is checked by the
#     Linux kelmo-replay in the Windows end-to-end test instead.
message(STATUS "Windows build: the replay runner's POSIX tests, the golden pictures, the "
               "recording and hardening runs are left to the Linux build")

set(kelmo_gtest_source /usr/src/googletest)
if(NOT EXISTS ${kelmo_gtest_source}/CMakeLists.txt)
    if(KELMO_REQUIRE_TEST_LIBS)
        message(FATAL_ERROR "GoogleTest's sources are missing (Debian googletest)")
    endif()
    message(STATUS "Unit and replay tests left out: GoogleTest's sources missing (googletest)")
    set(GTest_FOUND FALSE)
    return()
endif()
# Built with the game's compiler but without the game's warnings, which are not its authors'.
get_directory_property(kelmo_kept_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${kelmo_gtest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${kelmo_kept_options}")
if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
endif()
set(GTest_FOUND TRUE)
