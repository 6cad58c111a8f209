// The source directory for the rule-file tests.
#include "rules_file_test_support.h"

#include "foundation/paths.h"

namespace scrivan::test {

std::string swapSourceDirectory(const std::string& folder) {
    std::string previous = sourceDirectory();
    setSourceDirectory(folder);
    return previous;
}

}  // namespace scrivan::test
