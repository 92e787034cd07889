# Read by CTest after the discovered tests: the tests of the log's fallback folder work in the build's
# system root's tmp, which another test takes away for a while under this lock.
if(DEFINED test_logfile_TESTS)
  set(tmp_tests ${test_logfile_TESTS})
  list(FILTER tmp_tests INCLUDE REGEX "^(FallbackFolder\\.|LogStartup\\.UncreatableFolder)")
  if(tmp_tests)
    set_tests_properties(${tmp_tests} PROPERTIES RESOURCE_LOCK oskel_sysroot_tmp)
  endif()
endif()
