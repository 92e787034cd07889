# Read by CTest after the discovered tests: every run of the program reads or changes the shared state
# of the build's system root (configuration, default log, packages, services, host facts), and its
# etc/oskel, which the tests of the process's configuration object rewrite, under their own lock.
# Some tests also change, for a while, what tests of other folders read under a lock of its own: the
# options file etc/OskelAgentConfig, which gives the log's limits, and the root's tmp, which the
# admin-file test takes away and where a log that cannot be made at its own place goes.
include(${CMAKE_CURRENT_LIST_DIR}/../../support/resource_lock.cmake)
set(shared oskel_sysroot_hostconf oskel_sysroot_etc_oskel)
oskel_lock_tests(test_installer_program "^" ${shared})
oskel_lock_tests(test_installer_program "^(ToolOutputBound|FullLogFileSystem|OddConfigurationFiles)\\."
                 ${shared} oskel_sysroot_etc_oskelagentconfig)
oskel_lock_tests(test_installer_program "^(AdminFile\\.|InstallerStart\\.ALinkInTheLogFolderIsNotFollowed$)"
                 ${shared} oskel_sysroot_tmp)
