# Read by CTest after the discovered tests. The tests of the log's fallback folder work in the build's
# system root's tmp, which another test takes away for a while under this lock. A log file's limits
# come from the root's options file etc/OskelAgentConfig, read when a log of a process first needs
# them and named in that log when found; the installer program's tests rewrite the file for a while,
# so the tests that start logs of the process, or make file logs, hold its lock.
include(${CMAKE_CURRENT_LIST_DIR}/../support/resource_lock.cmake)
oskel_lock_tests(test_logfile
                 "^(LogStartup\\.|MakeFileLog\\.|FallbackFolder\\.|InitLogWithFilter\\.|LogRotation\\.MakingAFileLog)"
                 oskel_sysroot_etc_oskelagentconfig)
oskel_lock_tests(test_logfile
                 "^(FallbackFolder\\.|LogStartup\\.UncreatableFolder|LogStartup\\.LinkAtTheLogPathIsNotFollowed$)"
                 oskel_sysroot_tmp oskel_sysroot_etc_oskelagentconfig)
