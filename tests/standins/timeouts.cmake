# Read by CTest after the discovered tests. Each fault-injection test runs some hundred package
# operations, each with the next command and the way back to its start: at load 20 on 8 cores one
# takes up to four times as long as on two idle cores, past the two minutes every test has.
if(DEFINED test_standins_TESTS)
  set(fault_injection ${test_standins_TESTS})
  list(FILTER fault_injection INCLUDE REGEX "^FaultInjection\\.")
  if(fault_injection)
    set_tests_properties(${fault_injection} PROPERTIES TIMEOUT 600)
  endif()
endif()
