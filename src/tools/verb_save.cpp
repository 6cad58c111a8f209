// scrivan-tool save --text|--binary IN OUT: reads a character sheet or template and writes it again
// in the chosen token form (through the same writer and safe replacement as the program's Save).
#include <cstdio>

#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"
#include "tool_verbs.h"

namespace scrivan::tool {
namespace {

int runSave(const std::vector<std::string>& args) {
    if (args.size() != 3 || (args[0] != "--text" && args[0] != "--binary")) {
        std::fprintf(stderr, "usage: scrivan-tool save --text|--binary IN OUT\n");
        return ExitUsage;
    }
    auto sheet = loadSheetFile(args[1]);
    if (!sheet) {
        std::fprintf(stderr, "scrivan-tool: '%s' could not be read\n", args[1].c_str());
        return 1;
    }
    TokenForm form = args[0] == "--binary" ? TokenForm::Binary : TokenForm::Text;
    if (!saveSheet(*sheet, args[2], form)) {
        std::fprintf(stderr, "scrivan-tool: '%s' could not be written\n", args[2].c_str());
        return 1;
    }
    return 0;
}

const ToolVerbRegistrar registrar{"save", "save --text|--binary IN OUT  write a character sheet in a token form",
                                  runSave};

}  // namespace
}  // namespace scrivan::tool
