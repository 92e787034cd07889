# Read by CTest after the discovered tests. Each fault-injection test runs up to some hundred package
# operations, each with the next command and the way back to its start: the longest took 117 seconds
# at ctest -j8 beside a clean build at -j8 on 8 cores, near the two minutes every test has, against 30
# on two idle cores.
if(DEFINED test_standins_TESTS)
  set(fault_injection ${test_standins_TESTS})
  list(FILTER fault_injection INCLUDE REGEX "^FaultInjection\\.")
  if(fault_injection)
    set_tests_properties(${fault_injection} PROPERTIES TIMEOUT 300)
  endif()
endif()
