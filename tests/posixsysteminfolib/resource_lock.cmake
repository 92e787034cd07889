# Read by CTest after the discovered tests: every test of this folder may rewrite or read the host
# facts of the build's system root, so none runs beside another test holding the same lock.
include(${CMAKE_CURRENT_LIST_DIR}/../support/resource_lock.cmake)
oskel_lock_tests(test_posixsysteminfolib "^" oskel_sysroot_hostconf)
