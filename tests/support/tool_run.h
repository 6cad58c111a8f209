// Runs the scrivan-tool program that the tests are built beside.
#pragma once

#include <string>

namespace scrivan::test {

#if defined(SCRIVAN_TOOL) && !defined(_WIN32)
// The tool's standard output for the arguments (its messages are dropped); the exit status through
// the pointer (-1 when it did not exit normally).
std::string runScrivanTool(const std::string& arguments, int* status);
// The quoted tool with "--time-limit 0", for a command line: the tool's own time limit counts the
// clock, and a slow or busy machine would end a run early. A test of the limit gives its own.
std::string toolPrefix();
#endif

}  // namespace scrivan::test
