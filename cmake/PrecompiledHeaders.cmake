# Precompiled headers: Qt, QCoro, nlohmann/json and the standard library are
# parsed once per build instead of once per source file (about half of a
# file's compile time here). Two headers are compiled, one for the layers
# below the window (Qt Core) and one for the window (Qt Widgets); every
# library, program and test of the project reuses one of them.
#
# GCC's precompiled headers differ from build to build (even for the same
# input), so a compiler cache would miss every file that uses one in every
# other build folder. With ccache as the launcher they are therefore off
# unless asked for (-DQUARNEL_PCH=ON); a build without a compiler cache gets
# them by default.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(_quarnel_pch_default OFF)
else()
  set(_quarnel_pch_default ON)
endif()
option(QUARNEL_PCH "Precompile the heavy library headers (default: on without a compiler cache)"
       ${_quarnel_pch_default})
if(QUARNEL_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  # ccache caches files that use a precompiled header only with these.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${CMAKE_CXX_COMPILER_LAUNCHER})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fpch-preprocess)
  endif()
endif()

set(QUARNEL_PCH_CORE_HEADERS
  <algorithm> <atomic> <chrono> <functional> <map> <memory> <mutex> <optional> <string>
  <string_view> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDir> <QElapsedTimer> <QFile> <QFileInfo> <QHash> <QList>
  <QMap> <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QVariant>
  <nlohmann/json.hpp> <qcoro/qcorotask.h>)
set(QUARNEL_PCH_WIDGETS_HEADERS
  ${QUARNEL_PCH_CORE_HEADERS}
  <QAbstractButton> <QAccessible> <QApplication> <QColor> <QEvent> <QFont> <QHBoxLayout> <QIcon>
  <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMouseEvent> <QPainter> <QPainterPath> <QPixmap>
  <QScrollArea> <QScrollBar> <QVBoxLayout> <QWidget>)

# The two hosts: an empty source each, with exactly the flags of a plain
# Qt Core or Qt Widgets user of the project.
function(_quarnel_add_pch_host name headers)
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Carries the precompiled header ${name}.\n")
  endif()
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${ARGN} QCoro6::Core nlohmann_json::nlohmann_json)
  target_precompile_headers(${name} PRIVATE ${headers})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# Every target (within the given folders) that should take a header, with
# the transitive closure of what it links.
function(_quarnel_links_closure out target)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(l ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(TARGET ${l})
        get_target_property(aliased ${l} ALIASED_TARGET)
        if(aliased)
          set(l ${aliased})
        endif()
        list(APPEND todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(_quarnel_targets_below out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _quarnel_targets_below(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# True when automoc's file of `target` stays empty: each of its headers that
# declares a Qt class (listed, or beside a listed source, as automoc finds them)
# has its moc included by the source of the same name. Compiling an empty file
# with the precompiled header only loads the header.
function(_quarnel_automoc_file_empty out target)
  set(${out} FALSE PARENT_SCOPE)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(headers "")
  foreach(source ${sources})
    if(NOT IS_ABSOLUTE ${source})
      set(source ${dir}/${source})
    endif()
    string(REGEX REPLACE "\\.(h|cpp)$" ".h" header ${source})
    if(source MATCHES "\\.h$" OR (source MATCHES "\\.cpp$" AND EXISTS ${header}))
      list(APPEND headers ${header})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  foreach(source ${headers})
    if(NOT EXISTS ${source})
      return()
    endif()
    file(STRINGS ${source} qt_class REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    if(qt_class)
      get_filename_component(name ${source} NAME_WE)
      string(REGEX REPLACE "\\.h$" ".cpp" implementation ${source})
      if(NOT EXISTS ${implementation})
        return()
      endif()
      file(STRINGS ${implementation} included REGEX "#include \"moc_${name}\\.cpp\"")
      if(NOT included)
        return()
      endif()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# Called once at the end of the top-level list, when every target exists:
# targets that use Qt Widgets reuse the Widgets header, other Qt users the
# Core one. A target whose flags do not fit a header still builds correctly:
# GCC then reads the headers as text and warns (-Winvalid-pch).
function(quarnel_apply_precompiled_headers)
  if(NOT QUARNEL_PCH)
    return()
  endif()
  _quarnel_add_pch_host(quarnel_pch_core "${QUARNEL_PCH_CORE_HEADERS}" Qt6::Core Threads::Threads)
  _quarnel_add_pch_host(quarnel_pch_widgets "${QUARNEL_PCH_WIDGETS_HEADERS}" Qt6::Widgets Threads::Threads)
  _quarnel_targets_below(targets ${CMAKE_SOURCE_DIR})
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR t MATCHES "^quarnel_pch_")
      continue()
    endif()
    _quarnel_links_closure(closure ${t})
    list(TRANSFORM closure REPLACE "^Qt6::" "Qt6")
    if(NOT closure MATCHES "Qt6Core")
      continue()  # no Qt: nothing to share
    endif()
    if(closure MATCHES "Qt6Widgets")
      set(host quarnel_pch_widgets)
    else()
      set(host quarnel_pch_core)
    endif()
    _quarnel_automoc_file_empty(empty ${t})
    get_target_property(automoc ${t} AUTOMOC)
    if(empty AND automoc)
      get_target_property(binary_dir ${t} BINARY_DIR)
      set_source_files_properties(${binary_dir}/${t}_autogen/mocs_compilation.cpp
                                  TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    # The headers' own folders, for a file read as text when the header does not fit.
    target_link_libraries(${t} PRIVATE QCoro6::Core nlohmann_json::nlohmann_json)
    target_precompile_headers(${t} REUSE_FROM ${host})
  endforeach()
endfunction()
