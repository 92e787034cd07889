# Read by CTest after the discovered tests: every test of this folder may rewrite or read the host
# facts of the build's system root, so none runs beside another test holding the same lock.
if(DEFINED test_posixsysteminfolib_TESTS)
  set_tests_properties(${test_posixsysteminfolib_TESTS} PROPERTIES RESOURCE_LOCK oskel_sysroot_hostconf)
endif()
