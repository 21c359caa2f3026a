# The copies of the version that cannot be made from the project's (the
# Debian changelog, the manual pages' headers) must say the same.
file(STRINGS ${SOURCE_DIR}/debian/changelog changelog LIMIT_COUNT 1)
if(NOT changelog MATCHES "^emuload \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "debian/changelog starts with '${changelog}', not version ${PROJECT_VERSION}")
endif()
foreach(page emuload.1 emuload-gui.1)
  file(STRINGS ${SOURCE_DIR}/docs/${page} header LIMIT_COUNT 1)
  if(NOT header MATCHES "\"emuload ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "docs/${page} names another version than ${PROJECT_VERSION}: ${header}")
  endif()
endforeach()
message(STATUS "version ${PROJECT_VERSION} throughout")
