# Read by CTest after the discovered tests: the start-up tests of the performance log write into the
# log's fallback folder in the build's system root's tmp, which other tests remove, prepare or take
# away (with the whole tmp) for a while under this lock.
include(${CMAKE_CURRENT_LIST_DIR}/../support/resource_lock.cmake)
oskel_lock_tests(test_perflog "^PerfInit\\." oskel_sysroot_tmp)
