# The commit identifier baked into every program. -DGIT_VERSION=<40 hex>
# overrides it for builds outside a git checkout; then git is not asked.
set(GIT_VERSION "" CACHE STRING "Commit identifier reported by the programs (40 lower-case hex digits)")
if(GIT_VERSION STREQUAL "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE _git_head OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE _git_rc ERROR_QUIET)
    if(_git_rc EQUAL 0)
      set(GUESTTOOLS_GIT_VERSION "${_git_head}")
    endif()
  endif()
  if(NOT GUESTTOOLS_GIT_VERSION)
    set(GUESTTOOLS_GIT_VERSION "0000000000000000000000000000000000000000")
    message(STATUS "GitVersion: no git checkout, using ${GUESTTOOLS_GIT_VERSION}")
  else()
    message(STATUS "GitVersion: ${GUESTTOOLS_GIT_VERSION} (from git)")
  endif()
else()
  set(GUESTTOOLS_GIT_VERSION "${GIT_VERSION}")
  message(STATUS "GitVersion: ${GUESTTOOLS_GIT_VERSION} (from GIT_VERSION)")
endif()
string(TOLOWER "${GUESTTOOLS_GIT_VERSION}" GUESTTOOLS_GIT_VERSION)
if(NOT GUESTTOOLS_GIT_VERSION MATCHES "^[0-9a-f]+$" OR NOT GUESTTOOLS_GIT_VERSION MATCHES "^(........................................)$")
  message(FATAL_ERROR "GIT_VERSION must be 40 hexadecimal digits, got '${GUESTTOOLS_GIT_VERSION}'")
endif()
