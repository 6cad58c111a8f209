// The execute strings that another program (a second start of this one, the desktop's file
// associations) sends to the running program: groups "[Command(arg, "quoted arg")]", read here and
// handed to the actions the shell installs.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

constexpr size_t MaxExecuteArguments = 10;
constexpr size_t MaxExecuteCommandChars = 127;
// A path this long or longer is refused by FileOpen.
constexpr size_t MaxExecutePathChars = 260;

// One group of an execute string.
struct ExecuteGroup {
    std::string command;  // at most 127 characters
    std::vector<std::string> arguments;
};

// Reads the argument list that may follow a command name at pos (blanks first). Returns the
// position behind the list, or behind the blanks when no "(" follows; none on a syntax error (the
// text ends inside the list, or an eleventh argument starts).
std::optional<size_t> parseExecuteArguments(std::string_view text, size_t pos, std::vector<std::string>& arguments);

// What the four commands do; each is optional.
struct ExecuteActions {
    // FileOpen: opens one file; false when it did not open.
    std::function<bool(const std::string& path)> openFile;
    std::function<void()> printActive;  // FilePrint
    std::function<void()> exitProgram;  // FileExit
    std::function<void()> closeActive;  // FileClose
    // FileOpen of a path of MaxExecutePathChars characters or more, which it refuses: told here.
    std::function<void(const std::string& path)> pathTooLong;
};

// Runs the groups one after the other until the end (true) or the first group that fails (false):
// a syntax error, a blank between "]" and the next "[", or a FileOpen without exactly one argument,
// with a too long path (told through pathTooLong), or whose file did not open. The groups before a
// failure have had their effect. Other command names are passed over.
bool runExecuteString(std::string_view text, const ExecuteActions& actions);

// The groups of a well-formed execute string, for tests and tools; none when it fails to parse.
std::optional<std::vector<ExecuteGroup>> parseExecuteString(std::string_view text);

// The execute string that opens the file: [FileOpen("path")].
std::string fileOpenExecuteString(std::string_view path);

// A second start's request to the running program to open one file. Where the path holds no double
// quote it is the execute string above, which every program of this kind reads. A quoted argument
// ends at the next double quote, so a path that holds one goes in the hand-over form of the
// program's own socket instead: HandOverMark, then the path byte for byte. No execute string begins
// with the mark (a string begins with "["), so neither form is read as the other.
inline constexpr std::string_view HandOverMark = "FileOpen:";
std::string handOverRequest(std::string_view path);

// The groups of a request as the program's service reads it: an execute string, or a hand-over of
// one path, read as one FileOpen group of that path; none when it fails to parse.
std::optional<std::vector<ExecuteGroup>> parseServiceRequest(std::string_view request);
// Runs such a request as runExecuteString runs an execute string (a hand-over's path is checked as
// FileOpen's argument is).
bool runServiceRequest(std::string_view request, const ExecuteActions& actions);

}  // namespace scrivan
