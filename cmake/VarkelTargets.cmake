# Helpers that keep the library layout honest.
#
# varkel_core_library(name SOURCES...) makes a static library of code that needs
# no window. Such a library must never link Qt, directly or through another
# library: varkel_check_core_libraries() fails the configure step if it does.

set_property(GLOBAL PROPERTY VARKEL_CORE_LIBRARIES "")

# Layers: source folders (relative to the project) in the order they may
# include each other, lowest first. varkel_layer(folder...) appends folders;
# every library's own folder is appended when the library is made, so the
# order is the order of add_subdirectory, which follows cmake/Layers.cmake.
# The "layers" test (tests/) checks that no file includes from a layer above
# its own (cmake/CheckLayers.cmake).
set_property(GLOBAL PROPERTY VARKEL_LAYERS "")

function(varkel_layer)
  get_property(layers GLOBAL PROPERTY VARKEL_LAYERS)
  foreach(folder ${ARGN})
    if(NOT folder IN_LIST layers)
      list(APPEND layers ${folder})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY VARKEL_LAYERS "${layers}")
endfunction()

function(_varkel_own_layer)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  varkel_layer(${folder})
endfunction()

# Libraries compile in unity batches of VARKEL_UNITY_BATCH_SIZE sources, each
# batch one compiler run that parses the standard, Qt and library headers once.
# The few sources that cannot share a batch (Xlib's macros) are listed in
# cmake/UnityAlone.cmake and compiled on their own; a file-local helper is no
# reason (scripts/compile-alone.sh checks that each source still compiles on
# its own).
include(${CMAKE_CURRENT_LIST_DIR}/UnityAlone.cmake)

function(_varkel_library_unity name)
  if(NOT VARKEL_UNITY)
    return()
  endif()
  set_target_properties(${name} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VARKEL_UNITY_BATCH_SIZE})
  target_compile_options(${name} PRIVATE ${VARKEL_UNITY_OPTIONS})
  get_target_property(sources ${name} SOURCES)
  foreach(source ${sources})
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} "${path}")
    if(path IN_LIST VARKEL_UNITY_ALONE)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# A checking build (VARKEL_SHARED_LIBRARIES) links each library of code
# that needs no window once, as a shared library: its hundred test programs
# otherwise each hold a copy of most of that code, sanitizer-instrumented,
# some 8 GB in all. The window libraries stay static: tests put views and
# dialogs of their own in place of the real ones of the same name, which
# only a static link leaves out. Installed, the shared ones sit in
# lib/varkel/, found from the program in bin/, the helpers in
# libexec/varkel/ and each other.
function(varkel_core_library name)
  if(VARKEL_SHARED_LIBRARIES)
    add_library(${name} SHARED ${ARGN})
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/varkel)
  else()
    add_library(${name} STATIC ${ARGN})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY VARKEL_CORE_LIBRARIES ${name})
  _varkel_library_unity(${name})
  _varkel_own_layer()
endfunction()

# A library of Qt code (a subsystem's ui/ part).
function(varkel_ui_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Qt6::Widgets)
  _varkel_library_unity(${name})
  _varkel_own_layer()
endfunction()

# varkel_link_whole(target lib...): every object of each library goes in,
# also those nothing names (classes that register themselves by name). A
# static library's objects go in as the target's own, so each is linked once;
# a shared library is loaded whole and must only not be dropped for want of
# a symbol the target names.
function(varkel_link_whole target)
  foreach(lib ${ARGN})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      target_link_options(${target} PRIVATE -Wl,--no-as-needed)
    else()
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${lib}>)
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()

function(_varkel_collect_links target out_var)
  set(seen ${${out_var}})
  get_target_property(type ${target} TYPE)
  set(props INTERFACE_LINK_LIBRARIES)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND props LINK_LIBRARIES)
  endif()
  foreach(prop ${props})
    get_target_property(links ${target} ${prop})
    if(NOT links)
      continue()
    endif()
    foreach(lib ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(lib IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${lib})
      if(TARGET ${lib})
        _varkel_collect_links(${lib} seen)
      endif()
    endforeach()
  endforeach()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

function(varkel_check_core_libraries)
  get_property(cores GLOBAL PROPERTY VARKEL_CORE_LIBRARIES)
  foreach(core ${cores})
    set(all "")
    _varkel_collect_links(${core} all)
    foreach(lib ${all})
      if(lib MATCHES "^Qt[0-9]*::" OR lib MATCHES "Qt[0-9]*(Core|Gui|Widgets)")
        message(FATAL_ERROR "Core library '${core}' links Qt ('${lib}'); move that code to a ui/ library.")
      endif()
    endforeach()
  endforeach()
endfunction()

# varkel_test(name SOURCES... LIBS ...) builds one GoogleTest executable and
# registers it with ctest: one test per suite (tests/CMakeLists.txt routes
# gtest_discover_tests to GTestSuites.cmake), one per case in the
# ThreadSanitizer build, which runs only the Concurrent cases.
function(varkel_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${T_PROPERTIES})
endfunction()

# concurrent_tests: a target that builds every test program with a test
# named Concurrent* (TEST, TEST_F or TEST_P), however the program was made.
# test.sh builds it under ThreadSanitizer and runs those tests. In a
# ThreadSanitizer build each such program is made of its helper sources and
# only those test sources that hold Concurrent tests: the rest of its tests
# never run there, and compiling them again would double that stage. Call
# once, at the end of the top-level CMakeLists.txt.
function(_varkel_collect_targets dir out_var)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _varkel_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

function(varkel_concurrent_tests_target)
  _varkel_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(programs "")
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(concurrent FALSE)
    set(kept "")
    foreach(source ${sources})
      set(path "${source}")
      if(NOT IS_ABSOLUTE "${path}")
        set(path "${dir}/${path}")
      endif()
      if(NOT path MATCHES "\\.cpp$" OR NOT EXISTS "${path}")
        list(APPEND kept "${source}")
        continue()
      endif()
      file(STRINGS "${path}" hits
           REGEX "TEST(_F|_P)?[ \t]*\\([ \t]*[A-Za-z0-9_]+[ \t]*,[ \t]*Concurrent")
      file(STRINGS "${path}" tests REGEX "^(TYPED_)?TEST(_F|_P)?[ \t]*\\(")
      if(hits)
        set(concurrent TRUE)
      endif()
      if(hits OR NOT tests)
        list(APPEND kept "${source}")
      endif()
    endforeach()
    if(concurrent)
      list(APPEND programs ${target})
      if(VARKEL_SANITIZE_THREAD)
        set_property(TARGET ${target} PROPERTY SOURCES ${kept})
      endif()
    endif()
  endforeach()
  add_custom_target(concurrent_tests)
  if(programs)
    add_dependencies(concurrent_tests ${programs})
  endif()
  message(STATUS "Test programs with Concurrent tests: ${programs}")
endfunction()

# Compile options every unity batch needs.
set(VARKEL_UNITY_OPTIONS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC warns of a class deriving from an anonymous namespace's type outside
  # the main file, as in a header; in a batch every source is included, and
  # each test fixture of an anonymous namespace would be reported.
  list(APPEND VARKEL_UNITY_OPTIONS $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()
# A batch includes its sources by their absolute paths, so __FILE__ (in every
# test assertion) would name the folder of the clone, and a clone in another
# folder would find nothing of the batch in the compiler cache. Naming the
# sources from the top of the tree, as a file compiled on its own is named,
# lets every clone share the cache.
list(APPEND VARKEL_UNITY_OPTIONS -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

# varkel_unity_build(): the programs made after it in this folder and the
# folders below compile their sources in unity batches when VARKEL_UNITY is on
# (see the option in the top-level CMakeLists.txt), by default one batch per
# program. A source that cannot share a batch is marked
# SKIP_UNITY_BUILD_INCLUSION with the reason beside it; sources with compile
# options or definitions of their own are left out of the batches by CMake
# itself.
macro(varkel_unity_build)
  set(CMAKE_UNITY_BUILD ${VARKEL_UNITY})
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VARKEL_PROGRAM_UNITY_BATCH_SIZE})
  if(VARKEL_UNITY)
    add_compile_options(${VARKEL_UNITY_OPTIONS})
  endif()
endmacro()
