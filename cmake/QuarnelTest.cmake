# Test programs link with lld where it is installed, in about a quarter of GNU
# ld's time. lld 14 cannot pack relative relocations; only what ships needs them.
check_linker_flag(CXX "-fuse-ld=lld" QUARNEL_LINKER_LLD)

# Test code is not shipped: optimised for debugging, which compiles in about
# two thirds of the time and still fits the precompiled header.
function(quarnel_test_code target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
  endif()
endfunction()

# Test programs: one per folder of tests/ (tests/ui/map gives tests_ui_map), holding
# every test class of the folder. A folder's tests share one automoc step, one
# link and unity batches, where one program per test file spent most of the test
# command's build on those. Each CTest entry runs one class, named by its file:
# `tests_ui_map test_qn_map -v2` (tests/support/test_main.h).
#
# quarnel_add_test(<name> SOURCES <files...> LIBS <targets...> [DEPENDS <targets...>]
#                  [DEFINITIONS <defs...>] [INCLUDE_DIRS <dirs...>]
#                  [TIMEOUT <s>] [LABEL <label>] [VARIANTS_ONLY])
# Every test runs with its own HOME and XDG_CONFIG/DATA/CACHE_HOME under the build
# folder, and a short private XDG_RUNTIME_DIR and TMPDIR made under the system's
# temporary folder and removed afterwards (scripts/with-private-home.sh).
# Labels (ctest -L <label>): "e2e" for tests that start quarneld-sim, "widget" for
# tests of widgets, "unit" for the rest; LABEL overrides. VARIANTS_ONLY adds the
# class to the program without an entry of its own (quarnel_add_test_variant).
function(quarnel_add_test name)
  cmake_parse_arguments(T "VARIANTS_ONLY" "TIMEOUT;LABEL"
                        "SOURCES;LIBS;DEPENDS;DEFINITIONS;INCLUDE_DIRS" ${ARGN})
  quarnel_test_program(program)
  if(NOT TARGET ${program})
    add_executable(${program})
    target_link_libraries(${program} PRIVATE quarnel_test_main)
    set_target_properties(${program} PROPERTIES UNITY_BUILD ${QUARNEL_UNITY_BUILD})
    quarnel_test_code(${program})
    if(QUARNEL_LINKER_LLD)
      get_target_property(options ${program} LINK_OPTIONS)
      if(NOT options)
        set(options "")
      endif()
      list(REMOVE_ITEM options -Wl,-z,pack-relative-relocs)
      list(APPEND options -fuse-ld=lld)
      set_target_properties(${program} PROPERTIES LINK_OPTIONS "${options}")
    endif()
  endif()
  target_sources(${program} PRIVATE ${T_SOURCES})
  target_link_libraries(${program} PRIVATE ${T_LIBS})
  if(T_DEFINITIONS)
    target_compile_definitions(${program} PRIVATE ${T_DEFINITIONS})
  endif()
  if(T_INCLUDE_DIRS)
    target_include_directories(${program} PRIVATE ${T_INCLUDE_DIRS})
  endif()
  if(T_LIBS MATCHES "quarnel_sim_(process|session)" AND TARGET quarneld-sim)
    add_dependencies(${program} quarneld-sim)
  endif()
  if(T_DEPENDS)
    add_dependencies(${program} ${T_DEPENDS})
  endif()

  # The class registers under its file's name.
  list(FILTER T_SOURCES INCLUDE REGEX "\\.cpp$")
  list(GET T_SOURCES 0 main_source)
  get_filename_component(key ${main_source} NAME_WE)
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
  set_property(GLOBAL PROPERTY QUARNEL_TEST_${name} ${program} ${key} ${T_LABEL})
  if(NOT T_VARIANTS_ONLY)
    quarnel_register_test(${name} ${name} ${T_TIMEOUT})
  endif()
endfunction()

# The program of the current folder of tests/.
function(quarnel_test_program out)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" folder "${folder}")
  set(${out} tests_${folder} PARENT_SCOPE)
endfunction()

# quarnel_add_test_variant(<name> <test> [ENV <VAR=value...>]): a test added by
# quarnel_add_test run once more under another name, with extra environment.
function(quarnel_add_test_variant name test)
  cmake_parse_arguments(T "" "" "ENV" ${ARGN})
  quarnel_register_test(${name} ${test} 120 ${T_ENV})
endfunction()

# Most tests spend their time waiting for a slow simulator or a window, so the
# test command runs more of them than there are cores. The longest start first
# (their seconds on 2 cores), also in a fresh build folder, which has no timings
# of CTest's own yet. The slowest tables run in parts (the 1500 ms closing rows
# per trigger, the screen reader's walk per language): whole, they alone took
# as long as all the rest beside them.
set(QUARNEL_TEST_COSTS test_layout_tour:35
    test_veiled_access_page:30 test_e2e_app_instance:30 test_closing_400ms:28 test_recovery:25
    test_e2e_app_window:22 test_closing_1500ms_window_close:22 test_closing_1500ms_tray_quit:22
    test_closing_1500ms_sigterm:22 test_closing_1500ms_quit:22 test_closing_process_1500ms_sigterm:22
    test_closing_process_1500ms_quit:22 test_sign_in_screens:17 test_closing_process_400ms:14
    test_state:12 test_tray:11)

function(quarnel_register_test name test timeout)
  get_property(entry GLOBAL PROPERTY QUARNEL_TEST_${test})
  list(GET entry 0 program)
  list(GET entry 1 key)
  list(GET entry 2 label)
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
             $<TARGET_FILE:${program}> ${key})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} LABELS ${label})
  list(FILTER QUARNEL_TEST_COSTS INCLUDE REGEX "^${name}:")
  if(QUARNEL_TEST_COSTS)
    string(REPLACE "${name}:" "" cost ${QUARNEL_TEST_COSTS})
    set_tests_properties(${name} PROPERTIES COST ${cost})
  endif()
endfunction()
