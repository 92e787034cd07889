# Read by CTest after the discovered tests. The tests of the process's configuration object work on the
# build's system root: they rewrite its etc/oskel for a while, so none runs beside another test holding
# the same lock; the agent-id one may also run the host-fact stand-ins.
include(${CMAKE_CURRENT_LIST_DIR}/../support/resource_lock.cmake)
oskel_lock_tests(test_conffile "^CDefaultConfFile" oskel_sysroot_etc_oskel)
oskel_lock_tests(test_conffile "^CDefaultConfFileAgentIdTest\\." oskel_sysroot_etc_oskel oskel_sysroot_hostconf)
