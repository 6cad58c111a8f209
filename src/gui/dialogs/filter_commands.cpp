// Copying a sheet through its filter, and the command registrations of the filter commands.
#include "gui/dialogs/filter_commands.h"

#include <optional>
#include <string>

#include "files/files.h"
#include "files/paths.h"
#include "filters/filter_run.h"
#include "filters/filter_sheet.h"
#include "gui/dialogs/multiple_filter_dialog.h"
#include "gui/platform/command_registry.h"
#include "gui/platform/filter_clipboard.h"

namespace scrivan {
namespace {

// While a command's filter runs, the temporary folder is current and holds the files it writes.
class InTempFolder {
public:
    InTempFolder() : previous_(enterTempFolder()), previousOutput_(filterOutputFolder()) {
        setFilterOutputFolder(getTempFolder());
    }
    ~InTempFolder() {
        setFilterOutputFolder(previousOutput_);
        if (previous_)
            changeDirectory(*previous_);
    }
    InTempFolder(const InTempFolder&) = delete;
    InTempFolder& operator=(const InTempFolder&) = delete;

private:
    std::optional<std::string> previous_;
    std::string previousOutput_;
};

bool filterCopy(const CommandContext& context) {
    copyFilteredSheet(context.window ? context.window : context.frame, context.sheet);
    return true;
}

bool filterCharacterSheets(const CommandContext& context) {
    runMultipleFilter(context.frame, nullptr);
    return true;
}

}  // namespace

bool copyFilteredSheet(QWidget* owner, FileInfo* sheet) {
    Filter filter;
    std::optional<std::string> output;
    {
        InTempFolder temp;
        output = filterSheet(sheet, filter, false, nullptr);
    }
    return !output || putFilterOutputOnClipboard(owner, filter, *output);
}

void installFilterCommands() {
    registerCommand(CmdFilterCopy, {filterCopy, {}, true});
    registerCommand(CmdFilterCharacterSheets, {filterCharacterSheets, {}, false});
}

}  // namespace scrivan
