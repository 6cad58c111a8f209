// Runs the scrivan-tool program that the tests are built beside.
#pragma once

#include <string>

namespace scrivan::test {

#if defined(SCRIVAN_TOOL) && !defined(_WIN32)
// The tool's standard output for the arguments (its messages are dropped); the exit status through
// the pointer (-1 when it did not exit normally).
std::string runScrivanTool(const std::string& arguments, int* status);
#endif

}  // namespace scrivan::test
