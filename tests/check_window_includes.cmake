# The window shows its session model: none of its files includes a header
# of the image files, the ports, the board or the platform. Run as
#   cmake -DSOURCE_DIR=... -P check_window_includes.cmake
file(GLOB window_files ${SOURCE_DIR}/src/gui/*.h ${SOURCE_DIR}/src/gui/*.cpp)
if(NOT window_files)
  message(FATAL_ERROR "no window sources under ${SOURCE_DIR}/src/gui")
endif()
set(found "")
foreach(file IN LISTS window_files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](image|port|board|platform)/")
  foreach(line IN LISTS lines)
    list(APPEND found "${file}: ${line}")
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n" text)
  message(FATAL_ERROR "the window includes what its session model should hide:\n${text}")
endif()
