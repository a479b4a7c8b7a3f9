# The tests that hold on every system, listed once for both suites: tests/CMakeLists.txt builds a
# test program of each list below on Linux, tests/windows/CMakeLists.txt builds them for Windows
# (those of the logic into one program, the windows' into another) to run under Wine. What only
# one system has lives in a posix/ or win32/ folder and is listed by its own suite.
set(KELVANE_PORTABLE_TEST_PROGRAMS platform_tests cipher_tests recover_tests burn_tests fault_tests
    age_tests cli_tests)

set(KELVANE_PORTABLE_platform_tests
  text/int_conversion_test.cpp
  text/cp1252_test.cpp
  text/utf8_test.cpp
  text/default_error_text_test.cpp
  text/quoted_name_test.cpp
  text/shown_content_test.cpp
  text/path_name_test.cpp
  text/windows_command_line_test.cpp
  platform/io_error_test.cpp
  platform/code_page_test.cpp
  platform/console_test.cpp
  platform/clock_test.cpp
  platform/current_folder_test.cpp
  runs/run_observer_test.cpp)
set(KELVANE_PORTABLE_cipher_tests
  keystream/random_source_test.cpp
  cipher/password_seeds_test.cpp
  cipher/password_rule_test.cpp
  cipher/cipher_runs_test.cpp)
set(KELVANE_PORTABLE_recover_tests
  recover/password_search_test.cpp
  recover/mask_syntax_test.cpp
  recover/random_data_hint_test.cpp
  recover/file_structure_test.cpp)
set(KELVANE_PORTABLE_burn_tests
  burn/burner_test.cpp)
set(KELVANE_PORTABLE_fault_tests
  cipher/fault_matrix_test.cpp)
set(KELVANE_PORTABLE_age_tests
  age/age_format_test.cpp
  age/age_runs_test.cpp
  age/age_keys_test.cpp)
set(KELVANE_PORTABLE_cli_tests
  cli/command_line_test.cpp
  cli/password_input_test.cpp
  cli/console_report_test.cpp
  cli/age_command_line_test.cpp
  cli/recover_cli_test.cpp)

# The windows' tests through the form library, on either back end.
set(KELVANE_PORTABLE_ui_tests
  ui/ui_test_main.cpp
  ui/ui_fixture.cpp
  forms/forms_test.cpp
  ui/main_window_test.cpp
  ui/help_about_test.cpp
  ui/run_thread_test.cpp
  ui/layout_test.cpp
  ui/recover_window_test.cpp
  ui/strong_format_window_test.cpp
  ui/window_start_test.cpp
  ui/start_files_test.cpp)

foreach(program ${KELVANE_PORTABLE_TEST_PROGRAMS} ui_tests)
  list(TRANSFORM KELVANE_PORTABLE_${program} PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
endforeach()

# Every test file outside a system's own folder is one of the above: a new one left out of the
# lists would run in no suite, or in one alone.
file(GLOB_RECURSE kelvane_test_files RELATIVE ${CMAKE_CURRENT_LIST_DIR}
     ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
list(FILTER kelvane_test_files EXCLUDE REGEX "(^|/)(posix|win32|qt|windows|slow)/")
foreach(file ${kelvane_test_files})
  set(listed FALSE)
  foreach(program ${KELVANE_PORTABLE_TEST_PROGRAMS} ui_tests)
    if("${CMAKE_CURRENT_LIST_DIR}/${file}" IN_LIST KELVANE_PORTABLE_${program})
      set(listed TRUE)
    endif()
  endforeach()
  if(NOT listed)
    message(FATAL_ERROR "tests/${file} is in no list of tests/portable_tests.cmake: list it there, "
                        "or move it to a posix/ or win32/ folder if only one system runs it")
  endif()
endforeach()
