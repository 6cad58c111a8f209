// The runners: the one-run guard and clean-up, the top-level statement loop with scriptmode and exec
// restarts, the unconverted report, and the sheet's load script.
#include "script/script_runs.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "base/hold_notice.h"
#include "base/messages.h"
#include "base/text.h"
#include "files/help_files.h"
#include "files/paths.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_variables.h"
#include "rules/list_item_edit.h"
#include "script/copy_statements.h"
#include "script/expression_cache.h"
#include "script/item_statements.h"
#include "script/interpreter.h"
#include "sheet/master_items.h"
#include "script/run_state.h"
#include "script/script_file.h"
#include "script/script_host.h"
#include "script/script_keywords.h"
#include "script/script_limits.h"
#include "script/script_messages.h"
#include "script/subroutines.h"
#include "script/tokenizer.h"
#include "script/script_interaction.h"
#include "sheet/records.h"
#include "sheet/sheet_engine.h"

namespace scrivan {
namespace {

bool refusedWhileRunning() {
    if (runState().runCount == 0)
        return false;
    showMessageBox(scriptmsg::ScriptInProgressCaption, MsgIconError, "%s", scriptmsg::ScriptInProgress);
    return true;
}

// One run from its start to its clean-up: the run count and the state every run starts and ends with.
class RunSession {
public:
    RunSession(FileInfo* source, FileInfo* destination, const std::string& name, bool sameSheet, int firstLine,
               ListItem* item) {
        ScriptRunState& run = runState();
        run.runCount = 1;
        run.userCanceled = run.progressCanceled = run.errorReported = false;
        run.sameSheet = sameSheet;
        run.source = source;
        run.destination = destination;
        run.position = ScriptPosition();
        std::string file(name);  // the name may be one of those forgotten now
        forgetScriptNames();
        run.position.fileName = internScriptName(file);
        run.position.line = firstLine;
        run.position.currentItem = item;
        run.tokenStart = run.position;
        run.lastAdded = item;
        run.statementsSincePoll = 0;
        previousChain_ = swapSubroutines(nullptr);
        clearExpressionCache();
        // A data sheet read since the last run may have merged items into its lists.
        forgetMasterItemIndexes();
        announceHoldChanged();
    }
    ~RunSession() {
        endAddStatements();
        ScriptRunState& run = runState();
        freeValue(run.returnValue);
        run.returning = false;
        run.restartPending = false;
        run.restartPosition = nullptr;
        std::string().swap(run.scriptText);
        run.position.currentItem = nullptr;
        run.position.currentOption = nullptr;
        run.tokenStart.currentItem = nullptr;
        run.tokenStart.currentOption = nullptr;
        run.lastAdded = nullptr;
        run.sameSheet = false;
        run.source = run.destination = nullptr;
        run.blockDepth = run.includeDepth = 0;
        run.openSublist = nullptr;
        run.destinationList = nullptr;
        run.destinationField = nullptr;
        run.destinationMaster = nullptr;
        run.listDepth = 0;
        // The chain of the run: freed unless its runner kept it (keepChain).
        freeSubroutines(swapSubroutines(previousChain_));
        clearExpressionCache();
        run.runCount = 0;
        announceHoldChanged();
    }
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

private:
    ScriptSubroutine* previousChain_ = nullptr;
};

// Installs the item-variable hook of the sheet on the table for as long as it lives.
class ItemVariables {
public:
    ItemVariables(FileInfo* sheet, SymbolTable* table, ListItem* item) {
        beginItemVariables(sheet, table);
        setCurrentItem(item, nullptr);
    }
    ~ItemVariables() { endItemVariables(); }
    ItemVariables(const ItemVariables&) = delete;
    ItemVariables& operator=(const ItemVariables&) = delete;
};

struct TableFree {
    void operator()(SymbolTable* table) const { freeSheetSymbolTable(table); }
};

// Defines isOnNew in the table (when it has none) with the value.
bool defineIsOnNew(SymbolTable* table, int isOnNew) {
    Symbol* symbol = findSymbol(table, "isOnNew");
    if (!symbol)
        symbol = defineVariable(table, "isOnNew", "0");
    return symbol && setVariableValue(table, symbol, integerValue(isOnNew)) == 0;
}

// The statements of the run's text from the body on. scriptMode handles a top-level scriptmode;
// restarted is told of each exec restart (false stops the run). True when the text ran to its end.
bool runTopLevel(ScriptContext& context, const char* p, const std::function<void()>& scriptMode,
                 const std::function<bool()>& restarted) {
    ScriptRunState& run = runState();
    // What the last adds left for later is brought up to date however the statements end.
    struct EndAdds {
        ~EndAdds() { endAddStatements(); }
    } endAdds;
    std::string work;
    for (;;) {
        int code = 0;
        p = readToken(p, work, RunBufferBytes, code);
        if (!p)
            return false;
        if (code == ScEndOfText)
            return true;
        if (code == ScScriptMode) {
            scriptMode();
            continue;
        }
        p = executeStatement(context, p, work, code);
        if (p)
            continue;
        if (!run.restartPending)
            return false;
        run.restartPending = false;
        p = run.restartPosition;
        run.position.fileName = internScriptName(run.execName);
        run.position.line = run.restartLine;
        run.blockDepth = run.includeDepth = 0;
        if (!restarted() || pollCancel())
            return false;
    }
}

// The items of the chain, each sublist followed by its children.
void collectItems(ListItem* chain, std::vector<ListItem*>& items) {
    std::vector<ListItem*> levels{chain};  // the next item of each level being walked
    while (!levels.empty()) {
        ListItem* item = levels.back();
        if (!item) {
            levels.pop_back();
            continue;
        }
        levels.back() = item->next;
        items.push_back(item);
        if (item->isSublist() && item->children)
            levels.push_back(item->children);
    }
}

void clearConvertedMarks(ListItem* chain, bool reset, int& count) {
    std::vector<ListItem*> items;
    collectItems(chain, items);
    for (ListItem* item : items) {
        for (ItemOption* option = item->options; option; option = option->next)
            option->flags &= ~OptionConvertedMark;
        if (!item->isSublist() && !(item->flags & ItemConvertedMark))
            ++count;
        if (reset)
            item->flags &= ~ItemConvertedMark;
    }
}

// Every list of the sheet and the list of every list field, in order.
template <typename F>
void forEachSheetList(FileInfo* sheet, F&& f) {
    for (int l = 0; l < sheet->listCount && l < MaxSheetLists; ++l)
        f(sheet->lists[l]);
    for (int d = 0; d < sheet->dialogCount && d < MaxSheetDialogs; ++d)
        for (DialogField* field = sheet->dialogs[d].fields; field; field = field->next)
            if (field->kind == FieldList && field->list)
                f(*field->list);
}

// The unconverted items of the source as new items of the destination's first list, each marked
// converted once it is there.
bool addUnconvertedItems(FileInfo* source, FileInfo* destination) {
    ListTarget target{&destination->lists[0], nullptr};
    bool added = true;
    forEachSheetList(source, [&](ListWindow& list) {
        if (added)
            added = addUnconvertedEntries(list.items, destination, target);
    });
    return added;
}

bool reportUnconverted(FileInfo* source, FileInfo* destination) {
    int count = countUnconvertedItems(source, false);
    if (count <= 0)
        return true;
    if (destination->listCount <= 0) {
        showMessage(scriptmsg::UnconvertedCount, count);
        return true;
    }
    if (!addUnconvertedItems(source, destination)) {
        showOutOfMemory();
        return false;
    }
    showMessage(scriptmsg::UnconvertedAdded, count, destination->lists[0].name.c_str());
    return true;
}

int runConversion(FileInfo* source, FileInfo* destination, const std::string& name, bool report, int* identical,
                  int isOnNew, bool sameSheet) {
    if (refusedWhileRunning())
        return 0;
    RunSession session(source, destination, name, sameSheet, 1, nullptr);
    ScriptRunState& run = runState();
    std::unique_ptr<SymbolTable, TableFree> table(newSheetSymbolTable(destination));
    if (!table || !defineIsOnNew(table.get(), isOnNew)) {
        showMessage("%s", scriptmsg::NoScriptContext);
        return 0;
    }
    ScriptHeader header;
    const char* body =
        readScriptHeader(sourceFilePath(name), run.scriptText, RunBufferBytes, ConversionTitleBytes, header);
    if (!body)
        return 0;
    if (!equalsNoCase(source->gameSystemName.view(), header.sourceGameSystem) ||
        !equalsNoCase(destination->gameSystemName.view(), header.destinationGameSystem)) {
        scriptError(scriptmsg::ConversionMismatch, source->gameSystemName.c_str(),
                    destination->gameSystemName.c_str(), header.sourceGameSystem.c_str(),
                    header.destinationGameSystem.c_str(), header.destinationGameSystem.c_str());
        return 0;
    }
    countUnconvertedItems(source, true);
    ItemVariables variables(source, table.get(), nullptr);
    ScriptContext context{table.get(), source, destination};
    auto scriptMode = [&] {
        if (run.sameSheet)
            return;
        run.sameSheet = true;
        context.source = context.destination;
        report = false;
    };
    if (!runTopLevel(context, body, scriptMode, [] { return true; }))
        return 0;
    if (identical) {
        Symbol* symbol = findSymbol(table.get(), "identical");
        *identical = symbol && symbol->isVariable() ? valueToInt(symbol->value) : 1;
    }
    if (report)
        return reportUnconverted(context.source, destination) ? 1 : 0;
    countUnconvertedItems(context.source, false);
    return 1;
}

// A sheet or menu script: the caller's chain and table stand for the run.
int runOnSheet(FileInfo* sheet, ListItem* item, const std::string& name, std::string_view text, int firstLine,
               ScriptSubroutine*& chain, SymbolTable*& table) {
    if (refusedWhileRunning())
        return 0;
    RunSession session(sheet, sheet, name, true, firstLine, item);
    ScriptRunState& run = runState();
    // The caller's chain is current for the run; the session puts the previous one back.
    swapSubroutines(chain);
    chain = nullptr;
    if (!table)
        table = newSheetSymbolTable(sheet);
    if (!table || !defineIsOnNew(table, 0)) {
        showMessage("%s", scriptmsg::NoScriptContext);
        chain = swapSubroutines(nullptr);
        return 0;
    }
    run.scriptText.assign(text);
    countUnconvertedItems(sheet, false);
    std::unique_ptr<SymbolTable, TableFree> execTable;
    bool ran = false;
    {
        auto variables = std::make_unique<ItemVariables>(sheet, table, item);
        ScriptContext context{table, sheet, sheet};
        auto restarted = [&] {
            if (execTable)
                return true;
            execTable.reset(newSheetSymbolTable(sheet));
            if (!execTable) {
                scriptError(scriptmsg::NoExecContext);
                return false;
            }
            variables.reset();
            variables = std::make_unique<ItemVariables>(sheet, execTable.get(), run.position.currentItem);
            context.table = execTable.get();
            // The caller keeps the definitions made before the restart; the exec'd script calls a copy.
            chain = swapSubroutines(copySubroutines(getSubroutines()));
            return true;
        };
        ran = runTopLevel(context, run.scriptText.c_str(), [] {}, restarted);
    }
    // Without an exec restart the sheet keeps the chain with the run's definitions; after one it kept
    // the chain defined before the restart, and the chain started for the restart goes with the session.
    if (!execTable)
        chain = swapSubroutines(nullptr);
    return ran ? 1 : 0;
}

}  // namespace

int runConversionScript(FileInfo* source, FileInfo* destination, const std::string& scriptName, bool report,
                        int* identical, int isOnNew) {
    int ok = runConversion(source, destination, scriptName, report, identical, isOnNew, false);
    // The user progress window lasts as long as a conversion or generation run.
    closeUserProgress();
    return ok;
}

int runSheetScript(FileInfo* sheet, ListItem* item, const std::string& name, std::string_view text, int firstLine) {
    if (!sheet)
        return 0;
    return runOnSheet(sheet, item, name, text, firstLine, sheet->scriptSubroutines, sheet->scriptSymbolTable);
}

int runMenuScript(FileInfo* sheet, const std::string& name, std::string_view text, ScriptSubroutine*& chain,
                  SymbolTable*& table, int firstLine) {
    if (!sheet)
        return 0;
    return runOnSheet(sheet, nullptr, name, text, firstLine, chain, table);
}

int runScriptFile(FileInfo* sheet, const std::string& scriptName, int isOnNew) {
    if (!sheet || refusedWhileRunning())
        return 0;
    showBusyCursor(true);
    const ScriptHostHooks& hooks = scriptHostHooks();
    if (hooks.enableDocuments)
        hooks.enableDocuments(false);
    int ok = runConversion(sheet, sheet, scriptName, false, nullptr, isOnNew, true);
    // A whole-file run ends its user progress window as a conversion does.
    closeUserProgress();
    if (hooks.enableDocuments)
        hooks.enableDocuments(true);
    if (!ok && !runState().errorReported)
        showMessage("%s", scriptmsg::RunFailed);
    showBusyCursor(false);
    return ok;
}

int runFieldScript(FileInfo* sheet, DialogField* field) {
    static std::vector<const DialogField*> running;
    if (!field || field->script.empty() || std::find(running.begin(), running.end(), field) != running.end())
        return 1;
    running.push_back(field);
    std::string name = utf8Cut(formatText(scriptmsg::FieldScriptName, field->name.c_str()), LoadScriptTitleBytes - 1);
    int ok = runSheetScript(sheet, nullptr, name, field->script);
    running.erase(std::find(running.begin(), running.end(), field));
    return ok;
}

int initSheetScript(FileInfo* sheet) {
    if (!sheet || sheet->loadScript.empty())
        return 1;
    if (refusedWhileRunning())
        return 0;
    freeSheetSymbolTable(sheet->scriptSymbolTable);
    sheet->scriptSymbolTable = nullptr;
    freeSubroutines(sheet->scriptSubroutines);
    sheet->scriptSubroutines = nullptr;
    ScriptRunState& run = runState();
    run.position = ScriptPosition();
    run.position.fileName = internScriptName(sheet->loadScript);
    run.errorReported = false;
    std::string text;
    ScriptHeader header;
    std::optional<std::string> path = dataFilePath(sheet->loadScript);
    if (!path)
        return 0;
    const char* body = readScriptHeader(*path, text, LoadScriptTokenBytes, LoadScriptTitleBytes, header);
    if (!body)
        return 0;
    const char* system = sheet->gameSystemName.c_str();
    if (!equalsNoCase(header.sourceGameSystem, system)) {
        showMessageBox(scriptmsg::GameSystemMismatchCaption, MsgIconWarning, scriptmsg::SourceSystemMismatch,
                       header.sourceGameSystem.c_str(), system);
        return 0;
    }
    if (!equalsNoCase(header.destinationGameSystem, system)) {
        showMessageBox(scriptmsg::GameSystemMismatchCaption, MsgIconWarning, scriptmsg::DestinationSystemMismatch,
                       header.destinationGameSystem.c_str(), system);
        return 0;
    }
    sheet->scriptSymbolTable = newSheetSymbolTable(sheet);
    if (!sheet->scriptSymbolTable) {
        showMessage("%s", scriptmsg::NoSheetScriptContext);
        return 0;
    }
    // The body keeps its own line numbers in messages.
    int ok = runSheetScript(sheet, nullptr, sheet->loadScript, body, run.position.line);
    if (!ok) {
        freeSheetSymbolTable(sheet->scriptSymbolTable);
        sheet->scriptSymbolTable = nullptr;
    }
    return ok;
}

int countUnconvertedItems(FileInfo* sheet, bool reset) {
    if (!sheet)
        return 0;
    int count = 0;
    forEachSheetList(sheet, [&](ListWindow& list) { clearConvertedMarks(list.items, reset, count); });
    return count;
}

}  // namespace scrivan
