# One ctest test per GoogleTest suite instead of one per case.
#
# Every test program starts with the same cost (the sanitizers' runtime, the
# libraries, a QApplication and its fonts): one process per case spent as much
# CPU starting programs as running tests. A suite's cases share their fixture
# class and run one after another in one process, as GoogleTest runs them by
# default; a failure still names the case in the suite's output.
#
# varkel_discover_suites(target [DISCOVERY_TIMEOUT s] [PROPERTIES ...]) takes
# the arguments of gtest_discover_tests. After each build of the target its
# list of cases is read, and a ctest file registering "Suite" (running
# --gtest_filter=Suite.*) for each suite is included by this folder's tests.

set(_VARKEL_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/GTestSuitesAdd.cmake")

function(varkel_discover_suites target)
  cmake_parse_arguments(D "" "DISCOVERY_TIMEOUT" "PROPERTIES" ${ARGN})
  if(NOT D_DISCOVERY_TIMEOUT)
    set(D_DISCOVERY_TIMEOUT 60)
  endif()
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  # The properties are written at configure time: lists (an environment of
  # several variables) would not survive a command line.
  file(WRITE "${base}_suite_properties.cmake" "set(properties [==[${D_PROPERTIES}]==])\n")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "PROPERTIES_FILE=${base}_suite_properties.cmake"
            -D "CTEST_FILE=${base}_suites.cmake"
            -D "DISCOVERY_TIMEOUT=${D_DISCOVERY_TIMEOUT}"
            -P "${_VARKEL_SUITES_SCRIPT}"
    BYPRODUCTS "${base}_suites.cmake"
    VERBATIM)
  # The file exists once the program is built; before that ctest finds no
  # tests of it, as with gtest_discover_tests.
  file(WRITE "${base}_suites_include.cmake"
       "if(EXISTS \"${base}_suites.cmake\")\n  include(\"${base}_suites.cmake\")\n"
       "else()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_suites_include.cmake")
endfunction()
