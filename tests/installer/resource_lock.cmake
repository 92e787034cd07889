# Read by CTest after the discovered tests: the factory tests use the stand-in tools of the build's
# system root and take one of them away for a while, so none runs beside another test holding the
# same lock.
if(DEFINED test_installer_TESTS)
  set(locked ${test_installer_TESTS})
  list(FILTER locked INCLUDE REGEX "^PackageManagerFactory\\.")
  if(locked)
    set_tests_properties(${locked} PROPERTIES RESOURCE_LOCK oskel_sysroot_hostconf)
  endif()
endif()
