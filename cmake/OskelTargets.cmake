# Library folders, lowest floor first. A folder joins the build (src/ and tests/ alike) once it
# has a CMakeLists.txt.
set(OSKEL_LIBRARY_FOLDERS
  base text exc logging io io/message fs posix posixsignalsafelib synch monitoring
  posixsysteminfolib servicemgrlib configparserlib conffile cliargslib xmlpp apigen api
  net crypto options perf workload logfile buildinfo installer)

# Warnings for the project's own code; dependency headers come in as SYSTEM includes.
set(OSKEL_WARNINGS -Wall -Wextra)

# oskel_add_tests(<folder> <source>...)
# One GoogleTest executable per library folder, registered with CTest.
function(oskel_add_tests folder)
  set(target test_${folder})
  string(REPLACE "/" "_" target "${target}")
  add_executable(${target} ${ARGN})
  target_compile_options(${target} PRIVATE ${OSKEL_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    OSKEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    OSKEL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  target_link_libraries(${target} PRIVATE oskelcommon GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
