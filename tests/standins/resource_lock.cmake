# Read by CTest after the discovered tests: the tests of the build's system root hold its lock.
include(${CMAKE_CURRENT_LIST_DIR}/../support/resource_lock.cmake)
oskel_lock_tests(test_standins "^StandinsInBuiltRoot\\." oskel_sysroot_hostconf)
