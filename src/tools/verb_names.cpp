// scrivan-tool names: reads a names file as the name finder does and lists the names that match
// the attributes given, with their information; without attributes, the attributes and every name.
#include <cstdio>
#include <string>
#include <vector>

#include "media/name_finder.h"
#include "media/names_file.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

constexpr const char* Usage = "names FILE [ATTRIBUTE...]   list the names of a names file that carry the attributes";

void printAttributes(const char* kind, const NamesFile& names, const std::vector<int>& indices) {
    std::printf("%s:", kind);
    for (size_t i = 0; i < indices.size(); ++i)
        std::printf("%s %s", i > 0 ? "," : "", names.attributes[static_cast<size_t>(indices[i])].c_str());
    std::printf("\n");
}

// Selects the attribute of that name in the set of its kind; false when the table has none.
bool select(const NamesFile& names, const std::string& attribute, AttributeSet& primary, AttributeSet& secondary) {
    for (size_t index = 1; index < names.attributes.size(); ++index) {
        if (names.attributes[index] != attribute)
            continue;
        (static_cast<int>(index) <= names.header.primaryCount ? primary : secondary).set(index);
        return true;
    }
    return false;
}

int runNames(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: scrivan-tool %s\n", Usage);
        return ExitUsage;
    }
    NamesFile names;
    if (!readNamesFile(args[0], names))
        return 1;  // the message is on stderr
    AttributeSet primary;
    AttributeSet secondary;
    for (size_t i = 1; i < args.size(); ++i) {
        if (!select(names, args[i], primary, secondary)) {
            std::fprintf(stderr, "scrivan-tool names: no attribute '%s' in %s\n", args[i].c_str(), args[0].c_str());
            return ExitUsage;
        }
    }
    if (args.size() == 1) {
        std::printf("%s\n", namesFileTitle(names.path).c_str());
        printAttributes("primary", names, primaryAttributes(names));
        printAttributes("secondary", names, secondaryAttributes(names));
    }
    for (size_t index : matchNames(names, primary, secondary)) {
        const NameRecord& record = names.names[index];
        std::string information = nameInformation(names, record);
        size_t lineBreak = information.find("\r\n");
        std::printf("%s: %s -- %s\n", record.name.c_str(), information.substr(0, lineBreak).c_str(),
                    information.substr(lineBreak + 2).c_str());
    }
    return 0;
}

const ToolVerbRegistrar registrar{"names", Usage, runNames};

}  // namespace
}  // namespace scrivan::tool
