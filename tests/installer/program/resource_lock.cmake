# Read by CTest after the discovered tests: every run of the program reads or changes the shared state
# of the build's system root (configuration, default log, packages, services, host facts), and its
# etc/oskel, which the tests of the process's configuration object rewrite, under their own lock.
# The admin-file test also takes the root's tmp away for a while, under the lock of that folder.
if(DEFINED test_installer_program_TESTS)
  set_tests_properties(${test_installer_program_TESTS} PROPERTIES RESOURCE_LOCK
                       "oskel_sysroot_hostconf;oskel_sysroot_etc_oskel")
  set(tmp_tests ${test_installer_program_TESTS})
  list(FILTER tmp_tests INCLUDE REGEX "^AdminFile\\.")
  if(tmp_tests)
    set_tests_properties(${tmp_tests} PROPERTIES RESOURCE_LOCK
                         "oskel_sysroot_hostconf;oskel_sysroot_etc_oskel;oskel_sysroot_tmp")
  endif()
endif()
