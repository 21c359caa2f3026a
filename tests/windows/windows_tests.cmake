# The tests of the Windows build, run by ctest under Wine (the toolchain's
# CMAKE_CROSSCOMPILING_EMULATOR): the unit tests of the shared code and of
# the Windows twins. Those of the files the Windows build leaves out, and
# the whole-program runs, stay Linux's.
if(TARGET emuload_assembly)
  add_executable(unit_tests ${unit_tests_shared} ${unit_tests_windows})
  target_link_libraries(unit_tests PRIVATE emuload_assembly GTest::gtest GTest::gtest_main)
else()
  # Until the port devices are there: the layers below them.
  add_executable(unit_tests ${unit_tests_shared} ${unit_tests_windows})
  target_link_libraries(unit_tests PRIVATE emuload_app emuload_board GTest::gtest GTest::gtest_main)
endif()
target_compile_definitions(unit_tests PRIVATE EMULOAD_ELF_FIXTURES="${elf_fixtures}")
# The twins' tests in windows/ share the fixtures of the tests' folder.
target_include_directories(unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# Listed when ctest runs (under Wine, with the prefix's server up), not
# when the build links them.
gtest_discover_tests(unit_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES LABELS unit)
