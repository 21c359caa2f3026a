# The tests of the Windows build, run by ctest under Wine (the toolchain's
# CMAKE_CROSSCOMPILING_EMULATOR): the unit tests of the shared code and of
# the Windows twins. Those of the files the Windows build leaves out, and
# the whole-program runs, stay Linux's.
add_executable(unit_tests ${unit_tests_shared} ${unit_tests_windows})
target_link_libraries(unit_tests PRIVATE emuload_assembly GTest::gtest GTest::gtest_main)
target_compile_definitions(unit_tests PRIVATE EMULOAD_ELF_FIXTURES="${elf_fixtures}")
# The twins' tests in windows/ share the fixtures of the tests' folder.
target_include_directories(unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# Listed when ctest runs (under Wine, with the prefix's server up), not
# when the build links them.
gtest_discover_tests(unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES LABELS unit)

# emuload.exe needs no DLL beyond Windows' own: its imports, as objdump
# reads them, are all system DLLs.
find_program(EMULOAD_MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
add_test(NAME exe_needs_only_windows_dlls
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${EMULOAD_MINGW_OBJDUMP} -DEXE=$<TARGET_FILE:emuload>
          -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/check_imports.cmake)
set_tests_properties(exe_needs_only_windows_dlls PROPERTIES LABELS unit)

# The release archive, made by scripts/windows-release from this tree, and
# its program run under Wine.
add_test(NAME release_archive
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/release_archive_test.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
          ${PROJECT_VERSION})
set_tests_properties(release_archive PROPERTIES LABELS system TIMEOUT 120
  ENVIRONMENT "WINEPREFIX=${PROJECT_BINARY_DIR}/wine;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")

# Runs on the simulated board under Wine against the Linux build's emuload
# (build-sanitize/, build-dev/ or build/ of this source, or
# EMULOAD_LINUX_EMULOAD; skipped without one): console bytes, exit codes,
# memory files and the traces' port writes the same.
find_program(EMULOAD_PYTHON3 python3)
if(EMULOAD_PYTHON3)
  add_test(NAME wine_runs_match_linux
    COMMAND ${EMULOAD_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_comparison_test.py ${PROJECT_SOURCE_DIR}
            $<TARGET_FILE:emuload>)
  set_tests_properties(wine_runs_match_linux PROPERTIES LABELS system TIMEOUT 600 SKIP_RETURN_CODE 77
    ENVIRONMENT "WINEPREFIX=${PROJECT_BINARY_DIR}/wine;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
endif()

# The keyboard on a real console: Wine gives a program one when it runs in
# a terminal, so the console keys' test runs under a pseudo-terminal
# (script, from util-linux; skipped without it).
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME windows_console_keys
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/console_keys_test.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
                   $<TARGET_FILE:unit_tests>)
  set_tests_properties(windows_console_keys PROPERTIES LABELS unit TIMEOUT 120 SKIP_RETURN_CODE 77)
endif()

# The Linux ports refused by emuload.exe under Wine, exit code 1 and why.
add_test(NAME windows_port_refusals
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/windows_port_refusals_test.sh $<TARGET_FILE:emuload>)
set_tests_properties(windows_port_refusals PROPERTIES LABELS system TIMEOUT 120
  ENVIRONMENT "WINEPREFIX=${PROJECT_BINARY_DIR}/wine;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
