# Read by CTest after the discovered tests: every run of the program reads or changes the shared state
# of the build's system root (configuration, default log, packages, services, host facts), and its
# etc/oskel, which the tests of the process's configuration object rewrite, under their own lock.
if(DEFINED test_installer_program_TESTS)
  set_tests_properties(${test_installer_program_TESTS} PROPERTIES RESOURCE_LOCK
                       "oskel_sysroot_hostconf;oskel_sysroot_etc_oskel")
endif()
