# Read by CTest after the discovered tests. The tests of the process's configuration object work on the
# build's system root: they rewrite its etc/oskel for a while, so none runs beside another test holding
# the same lock; the agent-id one may also run the host-fact stand-ins.
if(DEFINED test_conffile_TESTS)
  set(default_path_tests ${test_conffile_TESTS})
  list(FILTER default_path_tests INCLUDE REGEX "^CDefaultConfFile")
  if(default_path_tests)
    set_tests_properties(${default_path_tests} PROPERTIES RESOURCE_LOCK oskel_sysroot_etc_oskel)
  endif()
  set(agent_id_tests ${test_conffile_TESTS})
  list(FILTER agent_id_tests INCLUDE REGEX "^CDefaultConfFileAgentIdTest\\.")
  if(agent_id_tests)
    set_tests_properties(${agent_id_tests} PROPERTIES RESOURCE_LOCK "oskel_sysroot_etc_oskel;oskel_sysroot_hostconf")
  endif()
endif()
