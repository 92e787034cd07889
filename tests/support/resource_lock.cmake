# Included by the test folders' resource_lock.cmake, which CTest reads after the discovered tests.
# oskel_lock_tests(<target> <regex> <lock>...) gives the tests of <target> whose names match <regex>
# the CTest resource locks named, in place of the ones they had: a later call for the same tests
# must name every lock they hold.
function(oskel_lock_tests target regex)
  if(NOT DEFINED ${target}_TESTS)
    return()
  endif()
  set(matched ${${target}_TESTS})
  list(FILTER matched INCLUDE REGEX "${regex}")
  if(matched)
    set_tests_properties(${matched} PROPERTIES RESOURCE_LOCK "${ARGN}")
  endif()
endfunction()
