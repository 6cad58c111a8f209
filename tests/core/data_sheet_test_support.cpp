// The source-directory calls of the data-sheet tests, apart from the records (paths.h shares a
// limit's name with them).
#include <string>

#include "foundation/paths.h"

namespace scrivan::test {

void setTestSourceDirectory(const std::string& folder) { setSourceDirectory(folder); }
std::string testSourceDirectory() { return sourceDirectory(); }

}  // namespace scrivan::test
