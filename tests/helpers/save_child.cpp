// The child process of the save tests: it prepares what it will write, says "ready" on its output
// and saves once a byte arrives on its input, so that the parent can kill it at a chosen moment of
// the save.
//   scrivan_save_child sheet --text|--binary NEW TARGET   saves the sheet read from NEW as TARGET
//   scrivan_save_child rules FOLDER FILE                   writes a rule into the rules file FILE of FOLDER
//   scrivan_save_child filter NEW TARGET                   rewrites the filter read from NEW as TARGET
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "filters/filter_file.h"
#include "filters/filter_writer.h"
#include "files/paths.h"
#include "rules/selection_rules.h"
#include "sheet/game_system_records.h"
#include "sheet/records.h"
#include "sheet/sheet_reader.h"
#include "sheet/sheet_writer.h"

namespace {

using namespace scrivan;

// Tells the parent that the save is next and waits for its go.
bool readyThenWait() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return std::fgetc(stdin) != EOF;
}

int saveSheetFile(const std::string& form, const char* source, const char* target) {
    auto sheet = loadSheetFile(source);
    if (!sheet || !readyThenWait())
        return 1;
    return saveSheet(*sheet, target, form == "--binary" ? TokenForm::Binary : TokenForm::Text) ? 0 : 1;
}

int writeRule(const char* folder, const char* file) {
    setSourceDirectory(folder);
    GameSystem system;
    system.name = "Dravik";
    std::unique_ptr<SelectionRule> rule =
        createRule(&system, ExpressionRuleType, "Rules\\Dravik", "", "Child Rule", "level > 1", "written by the child");
    rule->file = file;
    bool written = readyThenWait() && rule->writeToFile(system);
    rule.reset();
    freeGameSystemContents(&system);
    return written ? 0 : 1;
}

int rewriteFilter(const char* source, const char* target) {
    Filter filter;
    if (!loadFilter(nullptr, source, filter, false) || !readyThenWait())
        return 1;
    bool written = writeFilter(target, filter);
    freeFilter(filter);
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "sheet") == 0)
        return saveSheetFile(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "rules") == 0)
        return writeRule(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "filter") == 0)
        return rewriteFilter(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: scrivan_save_child sheet --text|--binary NEW TARGET | rules FOLDER FILE | filter NEW TARGET\n");
    return 2;
}
