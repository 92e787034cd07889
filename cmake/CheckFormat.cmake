# Checks that every C++ file of the repository is formatted as .clang-format says.
#
#   cmake -DSOURCE_DIR=<checkout> [-DCLANG_FORMAT=<program>] -P cmake/CheckFormat.cmake
#
# Fails naming each file that drifts; `clang-format -i <file>` fixes it. Without clang-format (found on
# the PATH when not given) the check says so and is skipped (scripts/setup installs it).
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckFormat: give the checkout with -DSOURCE_DIR=<checkout>")
endif()
if(NOT CLANG_FORMAT)
  find_program(CLANG_FORMAT clang-format)
endif()
if(NOT CLANG_FORMAT)
  message(STATUS "CheckFormat: clang-format is not installed, nothing checked")
  return()
endif()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp
  ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp
  ${SOURCE_DIR}/standins/*.h ${SOURCE_DIR}/standins/*.cpp
  ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/bench/*.cpp)
list(SORT files)

execute_process(
  COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status
  ERROR_VARIABLE report)
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n]+: error: code should be clang-formatted" drifts "${report}")
  list(TRANSFORM drifts REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted$" "")
  list(REMOVE_DUPLICATES drifts)
  list(JOIN drifts "\n  " named)
  message(FATAL_ERROR "CheckFormat: these files are not formatted as .clang-format says "
                      "(clang-format -i <file> fixes them):\n  ${named}")
endif()
list(LENGTH files count)
message(STATUS "CheckFormat: ${count} files formatted")
