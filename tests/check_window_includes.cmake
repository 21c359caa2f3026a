# The window shows its session model: of the project, its files include the
# session model's and the run events' headers, the version and the window's
# own headers, and nothing else (Qt and the standard library aside). Every
# other header of the project, the image files', the ports', the board's and
# the platform's among them, stays behind the model. Run as
#   cmake -DSOURCE_DIR=... -P check_window_includes.cmake
set(allowed
  # The session model: what the window computes, without Qt.
  assembly/session_model.h
  # The session that runs it: the run's thread, the image reader and the
  # forwarder of the run's events, whose view the window implements.
  assembly/window_session.h
  # The run events, which the window's view receives.
  app/run_events.h
  # The line test's step (a run event) carries the control register as
  # written; the connector's header alone tells its lines' levels from it.
  link/connector.h
  # The version, for the title and About.
  base/version.h
)

file(GLOB window_files ${SOURCE_DIR}/src/gui/*.h ${SOURCE_DIR}/src/gui/*.cpp)
if(NOT window_files)
  message(FATAL_ERROR "no window sources under ${SOURCE_DIR}/src/gui")
endif()
# The project's folders, whose headers an include in angle brackets may not
# name either.
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
set(project_folders "")
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${SOURCE_DIR}/src/${folder})
    list(APPEND project_folders ${folder})
  endif()
endforeach()
list(JOIN project_folders "|" folder_pattern)

set(found "")
set(checked 0)
foreach(file IN LISTS window_files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    math(EXPR checked "${checked} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header ${CMAKE_MATCH_1})
      if(header MATCHES "^gui/[^/]+$")
        continue()
      endif()
      list(FIND allowed ${header} at)
      if(at EQUAL -1)
        list(APPEND found "${file}: ${line}")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(${folder_pattern})/")
      list(APPEND found "${file}: ${line}")
    elseif(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*<[^>]+>")
      list(APPEND found "${file}: ${line} (an include of no form this check reads)")
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no include found in the window's sources under ${SOURCE_DIR}/src/gui")
endif()
if(found)
  list(JOIN found "\n" text)
  list(JOIN allowed ", " allowed_text)
  message(FATAL_ERROR "the window includes what its session model should hide (it may include only "
                      "${allowed_text}, its own gui/ headers, Qt and the standard library):\n${text}")
endif()
