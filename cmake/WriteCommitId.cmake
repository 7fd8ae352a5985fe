# Writes the build's commit identifier header. Runs at every build, so a pull
# and rebuild in an existing build folder carries the new identifier; the file
# is rewritten only when the identifier changed, so nothing else rebuilds.
#   cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<header> [-DOVERRIDE=<40 hex digits>] -P WriteCommitId.cmake
if(OVERRIDE)
  set(sha "${OVERRIDE}")
else()
  execute_process(
    COMMAND git rev-parse HEAD
    WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE sha
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT sha MATCHES "^[0-9a-f]+$")
    set(sha "0000000000000000000000000000000000000000")
  endif()
endif()

set(text "#pragma once\n// Generated at build time from the checkout; do not edit.\n\nnamespace quarnel::build {\ninline constexpr const char kCommitSha[] = \"${sha}\";\n}  // namespace quarnel::build\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
