# The window program's tests as processes under Wine, and what they need. Included from
# CMakeLists.txt.

# The windows' tests check the default error box's caption against their own program file's name.
if(TARGET windows_ui_tests)
  target_compile_definitions(windows_ui_tests PRIVATE KELVANE_PROGRAM_TITLE="windows_ui_tests")
endif()

# Starts a program under another first word of its command line, as a launcher may.
add_executable(launch_as launch_as.cpp)
# Tells what another program's window shows: its controls' texts and which has the focus.
add_executable(window_text window_text.cpp)

# kelvane.exe driven with the mouse and the keyboard, and the installer installing and removing it,
# under Wine on an X display (xvfb-run), against the Linux console program built beside this tree
# in build/ (bash scripts/build; KELVANE_LINUX_CLI). The installer's test packs the programs first
# (scripts/package-windows with KELVANE_NO_BUILD=1).
if(TARGET kelvane AND TARGET kelvane-cli)
  add_test(NAME kelvane_exe_under_wine
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/gui_wine_test.sh ${KELVANE_LINUX_CLI}
            $<TARGET_FILE:kelvane>)
  set_tests_properties(kelvane_exe_under_wine PROPERTIES
    LABELS "wine-process;window" TIMEOUT 600 ENVIRONMENT WINEDEBUG=-all)
endif()
# scripts/package-windows packs what build-windows/bin holds.
if(TARGET kelvane AND TARGET kelvane-cli AND CMAKE_BINARY_DIR STREQUAL "${PROJECT_SOURCE_DIR}/build-windows")
  add_test(NAME installer_under_wine
    COMMAND bash -c "KELVANE_NO_BUILD=1 bash scripts/package-windows >/dev/null && bash \
tests/windows/installer_wine_test.sh build-windows/packages/kelvane-${PROJECT_VERSION}-setup.exe \
build-windows/packages/kelvane-${PROJECT_VERSION}-win64.zip $<TARGET_FILE:kelvane> \
$<TARGET_FILE:kelvane-cli>"
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(installer_under_wine PROPERTIES
    LABELS "wine-process;installer" TIMEOUT 900 RUN_SERIAL TRUE)
endif()
