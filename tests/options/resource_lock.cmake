# Read by CTest after the discovered tests: the exit test starts the process's log, whose limits come
# from the build's system root's options file etc/OskelAgentConfig; the installer program's tests
# rewrite the file for a while under this lock.
include(${CMAKE_CURRENT_LIST_DIR}/../support/resource_lock.cmake)
oskel_lock_tests(test_options "^CommonLibCtx\\.ExitClearsTheRedirectors$" oskel_sysroot_etc_oskelagentconfig)
