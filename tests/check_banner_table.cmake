# Runs the banner generator on the banner text with the project's version
# in it, with the key and addend recorded in the table, and compares its
# output with the table in the code. After a change of version:
#   build-dev/tools/make_banner <(sed s/@PROJECT_VERSION@/X.Y.Z/ tools/banner.txt) KEY ADDEND > src/app/banner_table.h
file(READ ${TABLE} committed)
string(REGEX MATCH "kBannerInitialKey = (0x[0-9A-F]+)" _ "${committed}")
set(key ${CMAKE_MATCH_1})
string(REGEX MATCH "kBannerKeyAddend = (0x[0-9A-F]+)" _ "${committed}")
set(addend ${CMAKE_MATCH_1})
configure_file(${TEXT} ${WORK_DIR}/banner.txt @ONLY)
execute_process(COMMAND ${GENERATOR} ${WORK_DIR}/banner.txt ${key} ${addend} OUTPUT_VARIABLE generated RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_banner failed: ${rc}")
endif()
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "src/app/banner_table.h is not what tools/make_banner makes of tools/banner.txt "
                      "with version ${PROJECT_VERSION}")
endif()
message(STATUS "banner table matches tools/banner.txt (key ${key}, addend ${addend})")
