# Checks that includes point downwards: a source file may include only from
# its own layer and the layers before it in LAYERS (folders relative to
# ROOT, lowest first; a file belongs to the longest layer folder that holds
# it). An include of a project folder that is no layer at all counts as
# upwards. Run as: cmake -DROOT=dir -DLAYERS="a;b/c;..." -P CheckLayers.cmake
if(NOT ROOT OR NOT LAYERS)
  message(FATAL_ERROR "CheckLayers.cmake needs ROOT and LAYERS")
endif()

# The index of the layer that holds a path, or -1.
function(layer_of path out)
  set(best -1)
  set(bestLength 0)
  set(i 0)
  foreach(layer ${LAYERS})
    string(LENGTH "${layer}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${layer}/" AND n GREATER bestLength)
      set(best ${i})
      set(bestLength ${n})
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

# The order itself, for whoever reads the test's output.
string(REPLACE ";" "\n  " shown "${LAYERS}")
message(STATUS "Layers, lowest first (cmake/Layers.cmake):\n  ${shown}")

set(problems "")
set(checked 0)
foreach(layer ${LAYERS})
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  foreach(file ${files})
    layer_of("${file}" own)
    list(GET LAYERS ${own} ownLayer)
    if(NOT ownLayer STREQUAL layer)
      continue() # a deeper layer's file: checked with that layer
    endif()
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      string(REGEX REPLACE "/.*" "" top "${included}")
      if(included STREQUAL top OR NOT IS_DIRECTORY "${ROOT}/${top}")
        continue() # beside the file, or not one of the project's folders
      endif()
      layer_of("${included}" theirs)
      if(theirs EQUAL -1 OR theirs GREATER own)
        string(APPEND problems "  ${file} (${ownLayer}) includes ${included}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes that point upwards (layers, lowest first: ${LAYERS}):\n${problems}")
endif()
message(STATUS "${checked} files include only from their own layer and those below it")
