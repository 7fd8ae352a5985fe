# quarnel_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>] [LABEL <label>])
# Every test runs with its own HOME and XDG_CONFIG/DATA/CACHE_HOME under the build
# folder, and a short private XDG_RUNTIME_DIR and TMPDIR made under the system's
# temporary folder and removed afterwards (scripts/with-private-home.sh).
# Labels (ctest -L <label>): "e2e" for tests that start quarneld-sim, "widget" for
# tests of widgets, "unit" for the rest; LABEL overrides.
function(quarnel_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  # A test whose only Q_OBJECT classes sit in its .cpp (which includes their
  # moc) leaves automoc's file empty: compiling that with the precompiled
  # header would only load the header (about 1.5 s a test).
  if(NOT T_SOURCES MATCHES "\\.h(;|$)")
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(NOT T_LABEL)
    if(T_LIBS MATCHES "quarnel_sim_(process|session)")
      set(T_LABEL e2e)
    elseif(T_LIBS MATCHES "quarnel_ui_|Qt6::Widgets")
      set(T_LABEL widget)
    else()
      set(T_LABEL unit)
    endif()
  endif()
  set_target_properties(${name} PROPERTIES QUARNEL_TEST_LABEL ${T_LABEL})
  quarnel_register_test(${name} ${name} ${T_TIMEOUT})
endfunction()

# quarnel_add_test_variant(<name> <test target> [ENV <VAR=value...>]): the same test
# program once more under another name, with extra environment.
function(quarnel_add_test_variant name target)
  cmake_parse_arguments(T "" "" "ENV" ${ARGN})
  quarnel_register_test(${name} ${target} 120 ${T_ENV})
endfunction()

function(quarnel_register_test name target timeout)
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  set(sim "")
  if(TARGET quarneld-sim)
    set(sim QUARNEL_SIM=$<TARGET_FILE:quarneld-sim>)
  endif()
  set(sanitizer "")
  if(QUARNEL_SANITIZE STREQUAL "thread")
    # Qt's own internals hand objects across threads in ways TSan cannot see;
    # QProcess forks a multi-threaded test to start the simulator.
    set(sanitizer TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/tsan-qt.supp:die_after_fork=0)
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -E env --unset=QUARNEL_RPC_PATH ${sanitizer}
             # The desktop's colour scheme stays out: tests start in the light one.
             --unset=DBUS_SESSION_BUS_ADDRESS --unset=QT_QPA_PLATFORMTHEME --unset=GTK_THEME
             HOME=${home} XDG_CONFIG_HOME=${home}/config XDG_DATA_HOME=${home}/data
             XDG_CACHE_HOME=${home}/cache
             QT_QPA_PLATFORM=offscreen ${sim}
             QUARNEL_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output ${ARGN}
             ${CMAKE_SOURCE_DIR}/scripts/with-private-home.sh ${home}
             $<TARGET_FILE:${target}>)
  get_target_property(label ${target} QUARNEL_TEST_LABEL)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} LABELS ${label})
endfunction()
