# Test of a source check itself: on a small tree with faults it must fail and name exactly the
# faulty lines (those in the fixture's expected.txt), and nothing else.
#   cmake -DSOURCE_DIR=<project> -DCHECK=layer_check -DFIXTURE=layers -DFAULTS="back includes"
#         -P cmake/source_check_test.cmake
set(fixture "${SOURCE_DIR}/tests/fixtures/${FIXTURE}")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${fixture} -P ${SOURCE_DIR}/cmake/${CHECK}.cmake
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "the ${CHECK} passed a tree with ${FAULTS}:\n${out}${err}")
endif()
string(REGEX MATCHALL "src/[^\n]*" reported "${err}")
file(STRINGS "${fixture}/expected.txt" expected)
if(NOT reported STREQUAL expected)
  string(REPLACE ";" "\n" reported "${reported}")
  string(REPLACE ";" "\n" expected "${expected}")
  message(FATAL_ERROR "the ${CHECK} reported\n${reported}\ninstead of\n${expected}")
endif()
