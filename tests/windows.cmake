# What the Windows build tests, and what it leaves to the Linux build, with the reason.
#
# Run under Wine: the unit tests and the replay scripts (their output byte for byte the Linux
# build's). Left to Linux:
#   - the replay runner's own command-line tests: POSIX processes, rights, file size limits
#     and signals;
#   - the golden pictures of the replay scripts: kelmo-replay.exe writes no PNG;
#   - the recording round trips and the hardening runs: the headless game is the same code, and
#     under Wine they would take many minutes; a recording made by kelmo.exe is checked by the
#     Linux kelmo-replay in the Windows end-to-end test instead;
#   - the SDL face's tests and its end-to-end runs, the browser page's: faces Windows does not
#     build.
message(STATUS "Windows build: the replay runner's POSIX tests, the golden pictures, the "
               "recording and hardening runs, the SDL and browser faces' tests are left to the "
               "Linux build")

# A gamepad for kelmo.exe's end-to-end runs, which Wine here has none for: an XInput of the tests'
# own (tests/e2e/virtual_xinput.cpp), put beside kelmo.exe as xinput1_4.dll by the tests alone and
# never shipped. Its runtime linked in, as the programs'.
add_library(kelmo_virtual_xinput MODULE ${PROJECT_SOURCE_DIR}/tests/e2e/virtual_xinput.cpp)
target_include_directories(kelmo_virtual_xinput PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(kelmo_virtual_xinput PRIVATE -static)
set_target_properties(kelmo_virtual_xinput PROPERTIES PREFIX "")

include(${PROJECT_SOURCE_DIR}/cmake/debian_files.cmake)
kelmo_debian_package_file(kelmo_gtest_project googletest CMakeLists.txt)
get_filename_component(kelmo_gtest_source "${kelmo_gtest_project}" DIRECTORY)
if(NOT kelmo_gtest_project OR NOT EXISTS "${kelmo_gtest_project}")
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
add_subdirectory("${kelmo_gtest_source}" ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${kelmo_kept_options}")
if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
endif()
set(GTest_FOUND TRUE)

# The programs' command lines under Wine: what they print (ctest compares their output; the
# exit codes are the e2e runs' and the Linux tests').
add_test(NAME windows.kelmo_version COMMAND kelmo --version)
set_tests_properties(windows.kelmo_version PROPERTIES
    LABELS unit PASS_REGULAR_EXPRESSION "^Der Kelmo ${PROJECT_VERSION}\n$")
add_test(NAME windows.kelmo_unknown_option COMMAND kelmo --kaputt)
set_tests_properties(windows.kelmo_unknown_option PROPERTIES
    LABELS unit PASS_REGULAR_EXPRESSION "kelmo: unbekannte Option: --kaputt\nAufruf: kelmo")
add_test(NAME windows.kelmo_replay_refuses_shots
         COMMAND kelmo-replay --shots . ${PROJECT_SOURCE_DIR}/tests/replays/core/focus_loss.replay)
set_tests_properties(windows.kelmo_replay_refuses_shots PROPERTIES
    LABELS unit PASS_REGULAR_EXPRESSION "--shots: this build writes no pictures")

# The programs need no DLL beyond Windows' own: the runtime is linked in.
find_program(KELMO_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
foreach(program kelmo kelmo-replay)
    add_test(NAME windows.${program}_imports_only_windows_dlls
             COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KELMO_OBJDUMP} -DPROGRAM=$<TARGET_FILE:${program}>
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/windows_imports.cmake)
    set_tests_properties(windows.${program}_imports_only_windows_dlls PROPERTIES LABELS unit)
endforeach()

# kelmo.exe end to end under Wine and Xvfb, checked against the Linux build in
# KELMO_LINUX_BUILD (its kelmo and kelmo-replay); tools/windows-tests.sh --e2e runs them.
set(KELMO_LINUX_BUILD "${PROJECT_SOURCE_DIR}/build" CACHE PATH
    "The Linux build whose kelmo and kelmo-replay check the Windows end-to-end runs")
find_program(KELMO_PYTHON3 python3)
find_program(KELMO_XVFB Xvfb)
find_program(KELMO_XDOTOOL xdotool)
find_program(KELMO_OPENBOX openbox)
if(NOT KELMO_PYTHON3 OR NOT KELMO_XVFB OR NOT KELMO_XDOTOOL OR NOT KELMO_OPENBOX
   OR NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(STATUS "Windows end-to-end tests left out: python3, Xvfb, xdotool, openbox or Wine "
                   "missing")
    return()
endif()
foreach(e2e_case play_1400x1050 play_1920x1080 recording_checked_on_linux
                 failure_without_audio end_of_session window_manager_restore_followed
                 play_by_gamepad)
    add_test(NAME e2e.windows.${e2e_case}
             COMMAND ${KELMO_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/e2e/kelmo_windows_e2e.py
                     --kelmo-exe $<TARGET_FILE:kelmo>
                     --kelmo-replay-exe $<TARGET_FILE:kelmo-replay>
                     --kelmo ${KELMO_LINUX_BUILD}/kelmo
                     --kelmo-replay ${KELMO_LINUX_BUILD}/kelmo-replay
                     --skins ${PROJECT_SOURCE_DIR}/skins
                     --pictures ${PROJECT_SOURCE_DIR}/tests/replays
                     --wine-prefix ${CMAKE_BINARY_DIR}/wine
                     --virtual-xinput $<TARGET_FILE:kelmo_virtual_xinput>
                     ${e2e_case})
    # One Wine prefix: its server is started and stopped by each run.
    set_tests_properties(e2e.windows.${e2e_case} PROPERTIES
        LABELS e2e TIMEOUT 180 RESOURCE_LOCK wine_prefix)
endforeach()

# The table of sessions (tests/sessions/) through the Windows face, in one test with one Wine
# server (its start costs more than most sessions), each compared step by step with the Linux
# build's headless runner; the session with a pad plays it through the tests' own XInput.
file(GLOB session_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/sessions/*.session)
set(session_names)
foreach(session_file IN LISTS session_files)
    get_filename_component(session_name ${session_file} NAME_WE)
    list(APPEND session_names ${session_name})
endforeach()
add_test(NAME e2e.windows.sessions
         COMMAND ${KELMO_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/e2e/kelmo_sessions.py
                 --face windows --kelmo-exe $<TARGET_FILE:kelmo>
                 --kelmo-replay ${KELMO_LINUX_BUILD}/kelmo-replay
                 --skins ${PROJECT_SOURCE_DIR}/skins
                 --virtual-xinput $<TARGET_FILE:kelmo_virtual_xinput>
                 --wine-prefix ${CMAKE_BINARY_DIR}/wine ${session_names})
set_tests_properties(e2e.windows.sessions PROPERTIES
    LABELS "e2e;sessions" TIMEOUT 900 RESOURCE_LOCK wine_prefix)
