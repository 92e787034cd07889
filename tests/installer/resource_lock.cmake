# Read by CTest after the discovered tests: these tests use the stand-in tools of the build's system
# root and change its host facts, services or tools for a while, so none runs beside another test
# holding the same lock. The utility lookup runs `which` from the root's tools first, where the
# program's tests put one of their own for a while. The agent's version and the system information
# also read the configuration in the root's etc/oskel, which other tests rewrite under its own lock.
include(${CMAKE_CURRENT_LIST_DIR}/../support/resource_lock.cmake)
oskel_lock_tests(test_installer
                 "^(PackageManagerFactory|OskelProduct|InstallerFacade|IsUtilityAvailable)\\."
                 oskel_sysroot_hostconf)
oskel_lock_tests(test_installer "^(CollectSystemInfo|AgentVersion)\\." oskel_sysroot_hostconf oskel_sysroot_etc_oskel)
