# Test of the pump check itself: on a small tree it must fail and name exactly the raw pumps.
#   cmake -DSOURCE_DIR=<project> -P cmake/pump_check_test.cmake
set(fixture "${SOURCE_DIR}/tests/fixtures/pumps")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${fixture} -P ${SOURCE_DIR}/cmake/pump_check.cmake
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "the pump check passed a tree with raw event pumps:\n${out}${err}")
endif()
string(REGEX MATCHALL "src/[^\n]*" reported "${err}")
file(STRINGS "${fixture}/expected.txt" expected)
if(NOT reported STREQUAL expected)
  string(REPLACE ";" "\n" reported "${reported}")
  string(REPLACE ";" "\n" expected "${expected}")
  message(FATAL_ERROR "the pump check reported\n${reported}\ninstead of\n${expected}")
endif()
