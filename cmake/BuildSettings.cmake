# Build settings compiled into src/config/build_settings.h, and the commit
# identifier, read from git at every build into src/config/commit_id.h.

# Build folders made before the identifier was read at build time hold the
# configure-time value as if a packager had set it: forget it.
get_property(_quarnel_sha_doc CACHE QUARNEL_COMMIT_SHA PROPERTY HELPSTRING)
if(_quarnel_sha_doc STREQUAL "40-digit commit identifier of the build")
  unset(QUARNEL_COMMIT_SHA CACHE)
endif()

set(QUARNEL_COMMIT_SHA "" CACHE STRING
    "Commit identifier of the build (40 hex digits); empty = read from git at every build")
if(QUARNEL_COMMIT_SHA AND NOT QUARNEL_COMMIT_SHA MATCHES "^[0-9a-f]+$")
  message(FATAL_ERROR "QUARNEL_COMMIT_SHA must be hexadecimal digits, not '${QUARNEL_COMMIT_SHA}'")
endif()
set(QUARNEL_DEFAULT_RPC_PATH "" CACHE STRING "Base path of the service sockets; empty = $XDG_RUNTIME_DIR/quarneld")
set(QUARNEL_CONSOLE_HOST "console.quarnel.example" CACHE STRING "Account console host")
set(QUARNEL_DOWNLOAD_HOST "quarnel.example" CACHE STRING "Download page host")
set(QUARNEL_SUPPORT_EMAIL "support@quarnel.example" CACHE STRING "Support e-mail address")
set(QUARNEL_PRODUCT_NAME "Quarnel Orlix" CACHE STRING "Product name (executable version information)")

# Windows installers choose the folder at install time.
if(WIN32)
  set(QUARNEL_INSTALLED_EXECUTABLE "")
else()
  set(QUARNEL_INSTALLED_EXECUTABLE "${CMAKE_INSTALL_FULL_BINDIR}/quarnel-orlix")
endif()

configure_file(${CMAKE_SOURCE_DIR}/src/config/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/config/build_settings.h @ONLY)

set(QUARNEL_COMMIT_ID_HEADER ${CMAKE_BINARY_DIR}/generated/config/commit_id.h)
add_custom_target(quarnel_commit_id
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${QUARNEL_COMMIT_ID_HEADER}
          -DOVERRIDE=${QUARNEL_COMMIT_SHA} -P ${CMAKE_SOURCE_DIR}/cmake/WriteCommitId.cmake
  BYPRODUCTS ${QUARNEL_COMMIT_ID_HEADER}
  VERBATIM)
