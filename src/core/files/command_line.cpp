// Command-line parsing.
#include "files/command_line.h"

#include "base/text.h"
#include "base/text_utils.h"

namespace scrivan {
namespace {

// Applies the switch; false when the text is no switch.
bool takeSwitch(CommandLine& line, std::string_view word) {
    if (equalsNoCase(word, "/d")) {
        line.openNothing = true;
        return true;
    }
    if (equalsNoCase(word, "/p")) {
        line.print = true;
        return true;
    }
    return false;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string stripEnclosingQuotes(std::string_view text) {
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

CommandLine parseCommandArguments(const std::vector<std::string>& arguments) {
    CommandLine line;
    for (const std::string& argument : arguments) {
        // These words must match exactly, while takeSwitch ignores case. An empty argument is
        // dropped, so it never becomes a file name.
        if (argument == "--help" || argument == "-h")
            line.help = true;
        else if (argument == "--version")
            line.version = true;
        else if (!takeSwitch(line, argument) && !argument.empty())
            line.files.push_back(argument);
    }
    return line;
}

CommandLine parseCommandString(std::string_view text) {
    CommandLine line;
    // Each round takes one switch off the front. For /p "my file.txt" the first round sets print;
    // the next word, "my, is no switch, so the loop ends and the whole rest becomes the path my
    // file.txt. An end of 0 means that nothing is left.
    for (;;) {
        text = trimSpaces(text);
        size_t end = 0;
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        if (end == 0 || !takeSwitch(line, text.substr(0, end)))
            break;
        text.remove_prefix(end);
    }
    std::string path = stripEnclosingQuotes(trimSpaces(text));
    if (!path.empty())
        line.files.push_back(path);
    return line;
}

}  // namespace scrivan
