# Test of the layer check itself: on a small tree with one fault of each kind it must fail and name
# exactly the faulty lines, and nothing of the files whose includes run down.
#   cmake -DSOURCE_DIR=<project> -P cmake/layer_check_test.cmake
set(fixture "${SOURCE_DIR}/tests/fixtures/layers")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${fixture} -P ${SOURCE_DIR}/cmake/layer_check.cmake
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree with back includes:\n${out}${err}")
endif()
string(REGEX MATCHALL "src/[^\n]*" reported "${err}")
file(STRINGS "${fixture}/expected.txt" expected)
if(NOT reported STREQUAL expected)
  string(REPLACE ";" "\n" reported "${reported}")
  string(REPLACE ";" "\n" expected "${expected}")
  message(FATAL_ERROR "the layer check reported\n${reported}\ninstead of\n${expected}")
endif()
