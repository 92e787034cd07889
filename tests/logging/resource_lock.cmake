# Read by CTest after the discovered tests: the process log's tests run its size check on the log
# file back-end, whose limits come from the build's system root's options file etc/OskelAgentConfig,
# read when a log of the process first needs them. The installer program's tests rewrite the file for
# a while under this lock.
include(${CMAKE_CURRENT_LIST_DIR}/../support/resource_lock.cmake)
oskel_lock_tests(test_logging "^ProcessLog\\." oskel_sysroot_etc_oskelagentconfig)
