# Read by CTest after the discovered tests: the tests of the build's system root hold its lock.
if(DEFINED test_standins_TESTS)
  set(locked ${test_standins_TESTS})
  list(FILTER locked INCLUDE REGEX "^StandinsInBuiltRoot\\.")
  if(locked)
    set_tests_properties(${locked} PROPERTIES RESOURCE_LOCK oskel_sysroot_hostconf)
  endif()
endif()
