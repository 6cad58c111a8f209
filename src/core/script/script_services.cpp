// The script layer's hooks in the sheet, item and rules layers.
#include "script/script_services.h"

#include "base/record_notice.h"
#include "base/text.h"
#include "rules/list_item_edit.h"
#include "script/run_state.h"
#include "script/script_file.h"
#include "script/script_host.h"
#include "script/script_interaction.h"
#include "script/script_menus.h"
#include "script/script_runs.h"
#include "script/subroutines.h"
#include "sheet/file_header.h"
#include "sheet/records.h"
#include "sheet/sheet_read_support.h"

namespace scrivan {
namespace {

// The run lets go of every item that leaves its list, and of one freed while it runs (the master
// items of a purged or reloaded data sheet among them); outside a run it holds none.
void itemGoing(RecordKind kind, const void* record) {
    if (kind == RecordKind::ItemUnlinked || (kind == RecordKind::Item && isScriptRunning()))
        forgetDeletedItem(static_cast<ListItem*>(const_cast<void*>(record)));
}

int runScriptOfItem(FileInfo* sheet, ListItem* item, const std::string& script) {
    return runSheetScript(sheet, item, item->name, script);
}

int scriptInfoOfFile(const std::string& path, std::string* gameSystem, size_t size, FileHeader* header) {
    FileHeader facts;
    if (!readScriptInfo(path, &facts))
        return 0;
    if (gameSystem)
        *gameSystem = utf8CutBytes(facts.gameSystem.view(), size > 0 ? size - 1 : 0);
    if (header)
        *header = facts;
    return 1;
}

void releaseSheetScripts(FileInfo& sheet) {
    freeSubroutines(sheet.scriptSubroutines);
    sheet.scriptSubroutines = nullptr;
}

}  // namespace

void installScriptServices() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    static RecordWatch runWatch(itemGoing);
    setItemScriptRunner(runScriptOfItem);
    sheetReadHooks().readScriptInfo = scriptInfoOfFile;
    setSheetScriptRelease(releaseSheetScripts);
    setGameSystemScriptRelease(freeScriptMenus);
    // Esc during a run sets the progress-canceled flag while the user progress window stands.
    scriptHostHooks().progressWindowOpen = userProgressOpen;
}

}  // namespace scrivan
