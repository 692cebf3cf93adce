# Helpers shared by every CMakeLists.txt of the tree.

# vorn_component_enabled(<name> <out-var>)
function(vorn_component_enabled name out)
  if(name STREQUAL "core" OR VORN_COMPONENTS STREQUAL "all" OR name IN_LIST VORN_COMPONENTS)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# vorn_subdirectory(<component> <dir>): adds <dir> when it has a CMakeLists.txt and
# the component is configured.
function(vorn_subdirectory component dir)
  vorn_component_enabled(${component} enabled)
  if(enabled AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# vorn_add_test(<name> SOURCES ... [LIBS ...] [X11] [WM] [NETNS] [FAILSYNC] [LOCKS ...] [TIMEOUT s] [LABELS ...])
# A QtTest program registered with CTest. Widget tests run offscreen; X11 tests get a
# display of their own through xvfb-run (WM also starts a window manager there); NETNS tests
# get a network namespace of their own (scripts/netns-test.sh). FAILSYNC tests run with the
# failsync library preloaded (tests/platform/core/writertesting.h), so they can make flushes fail.
function(vorn_add_test name)
  cmake_parse_arguments(T "X11;WM;NETNS;FAILSYNC" "TIMEOUT" "SOURCES;LIBS;LOCKS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    VORN_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    VORN_BIN_DIR="${VORN_BIN_DIR}")
  if(T_X11 OR T_WM)
    set(wrap ${CMAKE_SOURCE_DIR}/scripts/xtest.sh)
    if(T_WM)
      add_test(NAME ${name} COMMAND ${wrap} --wm $<TARGET_FILE:${name}>)
    else()
      add_test(NAME ${name} COMMAND ${wrap} $<TARGET_FILE:${name}>)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8")
  elseif(T_NETNS)
    # Tests of the fixed scan port run in a network namespace of their own where the machine has one.
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/scripts/netns-test.sh $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8")
  endif()
  if(T_FAILSYNC)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/core)
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
    add_dependencies(${name} vorn_failsync)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "LD_PRELOAD=$<TARGET_FILE:vorn_failsync>")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  # QtTest's own watchdog ends a test function after five minutes: a program given longer by
  # CTest gives each of its functions as long, so a slow machine fails on CTest's bound alone.
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${T_TIMEOUT}000")
  if(T_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
  endif()
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# vorn_program_output(<target> <subdir>): puts a program (or a library beside one) under
# bin/<subdir>. Its run path is relative to where it lies: its own folder and bin/, where the shared
# libraries of the suite lie, so a copy of the whole bin/ folder runs as it is.
function(vorn_program_output target subdir)
  set(runpath "\$ORIGIN")
  if(NOT subdir STREQUAL "")
    list(APPEND runpath "\$ORIGIN/..")
  endif()
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${VORN_BIN_DIR}/${subdir}
    LIBRARY_OUTPUT_DIRECTORY ${VORN_BIN_DIR}/${subdir}
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${runpath}")
endfunction()
