# Checks that no file under src/ includes a higher layer, with the layers of cmake/OskelLayers.cmake.
#
#   cmake -DSOURCE_DIR=<checkout>/src -P cmake/CheckLayers.cmake
#
# Every #include "folder/..." whose folder is listed in a layer counts. A file that includes a folder
# of a higher layer is named with the include, and the check fails; so does a file in a folder of src/
# that no layer lists. With -DREPORT_ONLY=ON the findings are printed and the check passes (used to
# count the upward includes of an older tree).
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: give the source folder with -DSOURCE_DIR=<checkout>/src")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/OskelLayers.cmake)

# Folder -> layer rank (0 = lowest), and the folders longest first, so that "io/message" wins over "io".
set(folders "")
set(rank 0)
foreach(layer IN LISTS OSKEL_LAYERS)
  foreach(folder IN LISTS OSKEL_LAYER_${layer})
    set(rank_of_${folder} ${rank})
    set(layer_of_${folder} ${layer})
    list(APPEND folders ${folder})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
list(SORT folders COMPARE NATURAL ORDER DESCENDING)

# The listed folder that `path` lies in, or "" (path relative to src/, or an include path).
function(folder_of path out)
  foreach(folder IN LISTS folders)
    string(FIND "${path}" "${folder}/" at)
    if(at EQUAL 0)
      set(${out} ${folder} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.hpp ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h.in)
list(SORT files)

set(upward 0)
set(across 0)
set(problems "")
foreach(file IN LISTS files)
  folder_of(${file} from)
  if(from STREQUAL "")
    if(file MATCHES "/")
      string(APPEND problems "\n  src/${file}: its folder is in no layer of cmake/OskelLayers.cmake")
    endif()
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
    folder_of(${included} to)
    if(to STREQUAL "" OR to STREQUAL from)
      continue()
    endif()
    if(NOT rank_of_${to} EQUAL rank_of_${from})
      math(EXPR across "${across} + 1")
    endif()
    if(rank_of_${to} GREATER rank_of_${from})
      math(EXPR upward "${upward} + 1")
      string(APPEND problems
        "\n  src/${file} (layer ${layer_of_${from}}) includes \"${included}\" (layer ${layer_of_${to}})")
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
message(STATUS "CheckLayers: ${count} files, ${across} includes between layers, ${upward} of them upward")
if(problems)
  if(REPORT_ONLY)
    message(STATUS "CheckLayers: includes of a higher layer:${problems}")
  else()
    message(FATAL_ERROR "CheckLayers: a layer may include only its own and lower layers:${problems}")
  endif()
endif()
