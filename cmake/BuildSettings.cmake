# Build settings compiled into src/config/build_settings.h.

execute_process(
  COMMAND git rev-parse HEAD
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  OUTPUT_VARIABLE _quarnel_git_sha
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE _quarnel_git_rc)
if(NOT _quarnel_git_rc EQUAL 0 OR NOT _quarnel_git_sha MATCHES "^[0-9a-f]+$")
  set(_quarnel_git_sha "0000000000000000000000000000000000000000")
endif()

set(QUARNEL_COMMIT_SHA "${_quarnel_git_sha}" CACHE STRING "40-digit commit identifier of the build")
set(QUARNEL_DEFAULT_RPC_PATH "" CACHE STRING "Base path of the service sockets; empty = $XDG_RUNTIME_DIR/quarneld")
set(QUARNEL_CONSOLE_HOST "console.quarnel.example" CACHE STRING "Account console host")
set(QUARNEL_DOWNLOAD_HOST "quarnel.example" CACHE STRING "Download page host")
set(QUARNEL_SUPPORT_EMAIL "support@quarnel.example" CACHE STRING "Support e-mail address")
set(QUARNEL_PRODUCT_NAME "Quarnel Orlix" CACHE STRING "Product name (executable version information)")

configure_file(${CMAKE_SOURCE_DIR}/src/config/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/config/build_settings.h @ONLY)
