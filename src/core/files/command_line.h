// The program's command line: the switches "/d" (open nothing) and "/p" (print, then end) and the
// files to open, from the arguments the system split or from one raw command string.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

struct CommandLine {
    bool openNothing = false;  // "/d"
    bool print = false;        // "/p"
    bool help = false;         // "--help" or "-h": the usage is printed and the program ends
    bool version = false;      // "--version": the version is printed and the program ends
    std::vector<std::string> files;
};

// Arguments as the system split them (the program's name left out). A switch is a whole
// argument, in either case; every other argument names a file, so a path that contains "/d" or
// begins with "/q" is a file like any other. "--help", "-h" and "--version" are taken here only:
// a forwarded command string never carries them.
CommandLine parseCommandArguments(const std::vector<std::string>& arguments);
// A raw command string (a second start of the program forwarding its line): leading switches
// each followed by a blank or the end, then the rest of the line, trimmed, as one path, with one
// enclosing pair of double quotes stripped.
CommandLine parseCommandString(std::string_view line);
// One enclosing pair of double quotes removed; any other text unchanged.
std::string stripEnclosingQuotes(std::string_view text);

}  // namespace scrivan
