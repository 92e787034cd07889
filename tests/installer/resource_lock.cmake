# Read by CTest after the discovered tests: these tests use the stand-in tools of the build's system
# root and change its host facts, services or tools for a while, so none runs beside another test
# holding the same lock.
if(DEFINED test_installer_TESTS)
  set(locked ${test_installer_TESTS})
  list(FILTER locked INCLUDE REGEX "^(PackageManagerFactory|OskelProduct|CollectSystemInfo|InstallerFacade|AgentVersion)\\.")
  if(locked)
    set_tests_properties(${locked} PROPERTIES RESOURCE_LOCK oskel_sysroot_hostconf)
  endif()
endif()
