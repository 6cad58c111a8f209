// The source directory for the rule-file tests, set from a source of its own: the path helpers'
// header and the records' header cannot share one source file.
#pragma once

#include <string>

namespace scrivan::test {

// Sets the source directory and gives the one set before.
std::string swapSourceDirectory(const std::string& folder);

}  // namespace scrivan::test
