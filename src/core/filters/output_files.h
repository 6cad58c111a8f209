// Writing filter output files: a new file's text written beside it and renamed over it, so that a
// failed write never leaves the old file damaged; or the text appended to the file.
#pragma once

#include <string>
#include <string_view>

namespace scrivan {

enum class OutputWrite { Written, CannotCreate, ShortWrite, CannotReplace };

// Without append the file is replaced as a whole; with it the text is added at its end.
OutputWrite writeOutputFile(const std::string& path, std::string_view text, bool append);
// Whether the file could be written: an existing file opens for appending without being changed,
// a missing one can be made in its folder (it is removed again).
bool outputFileWritable(const std::string& path);

}  // namespace scrivan
