include(${CMAKE_CURRENT_LIST_DIR}/OskelLayers.cmake)

# Every library folder, lowest layer first, in the order of cmake/OskelLayers.cmake.
set(OSKEL_LIBRARY_FOLDERS "")
foreach(layer IN LISTS OSKEL_LAYERS)
  list(APPEND OSKEL_LIBRARY_FOLDERS ${OSKEL_LAYER_${layer}})
endforeach()

# Warnings for the project's own code; dependency headers come in as SYSTEM includes.
set(OSKEL_WARNINGS
  -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough
  -Wcast-qual)

# oskel_layer_of(<folder> <variable>)
# Sets <variable> to the layer that lists <folder>, or to "" when none does.
function(oskel_layer_of folder variable)
  foreach(layer IN LISTS OSKEL_LAYERS)
    if(folder IN_LIST OSKEL_LAYER_${layer})
      set(${variable} ${layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${variable} "" PARENT_SCOPE)
endfunction()

# oskel_sources(<source>...)
# Adds the sources of the calling folder of src/ to the library of the folder's layer.
function(oskel_sources)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  oskel_layer_of(${folder} layer)
  if(NOT layer)
    message(FATAL_ERROR "src/${folder} is in no layer: add it to cmake/OskelLayers.cmake")
  endif()
  target_sources(oskel_${layer} PRIVATE ${ARGN})
endfunction()

# oskel_add_tests(<folder> [USES <layer>] <source>...)
# One GoogleTest executable per library folder, registered with CTest. It links the folder's own layer
# (and so every lower one) and the shared test support; tests that reach higher than their folder (to
# see a hook filled, for example) name the highest layer they use after USES.
function(oskel_add_tests folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "USES" "")
  set(target test_${folder})
  string(REPLACE "/" "_" target "${target}")
  oskel_layer_of(${folder} layer)
  set(layers ${layer} ${arg_USES})
  if(NOT layers)
    message(FATAL_ERROR "tests/${folder}: the folder is in no layer; name the layers it uses with USES")
  endif()
  add_executable(${target} ${arg_UNPARSED_ARGUMENTS})
  target_compile_options(${target} PRIVATE ${OSKEL_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    OSKEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    OSKEL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  list(TRANSFORM layers PREPEND oskel_)
  target_link_libraries(${target} PRIVATE
    ${layers} oskel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # Labelled with the folder, so that a group of programs can be chosen: ctest -L '^synch$'.
  set(properties TIMEOUT 120 LABELS ${folder})
  if(OSKEL_TEST_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT ${OSKEL_TEST_ENVIRONMENT})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
