// The run state, the script error report, the cancel poll and the clearing of deleted items.
#include "script/run_state.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <set>

#include "base/host.h"
#include "base/text.h"
#include "formula/symbol_table.h"
#include "items/item_variables.h"
#include "script/script_host.h"
#include "script/script_limits.h"
#include "script/script_messages.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Keeps the shared run state usable while a script runs: it reports errors from the live position,
// turns a cancel request into flags, and drops pointers to items that are about to go. Positions,
// walks, guarded slots and symbol tables may each point at an item, and forgetDeletedItem goes
// through them in turn. ItemSlotGuard adds a statement's own pointer to that round, and
// BlockNesting counts open blocks against the limit. File names are interned so that positions can
// be copied as plain pointers.
std::string formatArguments(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // This first call only measures. It uses up the argument list it is given, so it works on a
    // copy and leaves args for the second call.
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return {};
    // The extra byte takes the terminator vsnprintf writes: for "abc" the length is 3, the buffer
    // 4, and the resize brings it back to 3.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

// True when the item is the deleted one or lies below it.
bool isSelfOrBelow(const ListItem* item, const ListItem* deleted) {
    // Climbs the parent links, so they must still be intact when an item is forgotten. A null item
    // gives false.
    for (const ListItem* node = item; node; node = node->parent)
        if (node == deleted)
            return true;
    return false;
}

void forgetInPosition(ScriptPosition& position, const ListItem* deleted) {
    if (isSelfOrBelow(position.currentItem, deleted)) {
        // The current option goes with its item, so the position does not keep an option whose
        // item has been dropped.
        position.currentItem = nullptr;
        position.currentOption = nullptr;
    }
}

void forgetInTable(SymbolTable* table, const ListItem* deleted) {
    if (!table)
        return;
    if (isSelfOrBelow(table->currentItem, deleted))
        table->currentItem = nullptr;
    if (isSelfOrBelow(table->contextItem, deleted))
        table->contextItem = nullptr;
}

void forgetInWalk(ForeachWalk& walk, const ListItem* deleted) {
    if (isSelfOrBelow(walk.visiting, deleted)) {
        walk.visiting = nullptr;
        walk.visitingGone = true;
    }
    // Entries are set to null, not erased, so the indexes of a walk in progress keep their
    // meaning; enter then returns false for them.
    for (ListItem*& item : walk.items)
        if (isSelfOrBelow(item, deleted))
            item = nullptr;
}

}  // namespace

ScriptRunState theRunState;

ForeachWalk::ForeachWalk(ListItem* chain) {
    for (ListItem* item = chain; item; item = item->next)
        items.push_back(item);
}

// The index is not checked here; the caller must keep it below items.size().
bool ForeachWalk::enter(size_t index) {
    visiting = items[index];
    visitingGone = visiting == nullptr;
    return visiting != nullptr;
}

bool isScriptRunning() { return runState().runCount != 0; }

bool scriptHoldsSheet(const FileInfo* sheet) {
    const ScriptRunState& run = runState();
    // Without the null test, a null sheet would match a source or destination that is not set.
    return sheet && run.runCount != 0 && (run.source == sheet || run.destination == sheet);
}

namespace {
// The set's nodes do not move when names are added, so pointers handed out earlier stay valid.
// std::less<> lets find take a string_view without building a string.
std::set<std::string, std::less<>>& internedNames() {
    static std::set<std::string, std::less<>> names;
    return names;
}
}  // namespace

const std::string* internScriptName(std::string_view name) {
    std::set<std::string, std::less<>>& names = internedNames();
    auto found = names.find(name);
    if (found == names.end())
        found = names.emplace(name).first;
    return &*found;
}

void forgetScriptNames() {
    ScriptRunState& run = runState();
    // The run's own positions let go of their names before the set is cleared. A ScriptPosition
    // saved elsewhere is not reset, so its file name must not be used afterwards.
    run.position.fileName = nullptr;
    run.tokenStart.fileName = nullptr;
    internedNames().clear();
}

const std::string& positionFileName(const ScriptPosition& position) {
    static const std::string none;
    return position.fileName ? *position.fileName : none;
}

int scriptError(const char* format, ...) {
    ScriptRunState& run = runState();
    run.errorReported = true;
    va_list args;
    va_start(args, format);
    std::string message = formatArguments(format, args);
    va_end(args);
    const char* file = positionFileName(run.position).c_str();
    int line = run.position.line;
    std::string suffix;
    if (run.position.currentItem)
        suffix = formatText(scriptmsg::SuffixWithItem, file, line, run.position.currentItem->name.c_str());
    else if (run.lastAdded)
        suffix = formatText(scriptmsg::SuffixWithLastItem, file, line, run.lastAdded->name.c_str());
    else
        suffix = formatText(scriptmsg::SuffixPlain, file, line);
    // The suffix is cut first because the room left for the message is worked out from its final
    // length.
    suffix = utf8Cut(suffix, ScriptSuffixChars);
    // The message gives way to the suffix, so that the file and line always show.
    message = utf8Cut(message, ScriptMessageChars - utf8Length(suffix));
    return runMessageDlg(message + suffix, scriptmsg::ScriptErrorCaption, MsgOkCancel);
}

int pollCancel() {
    ScriptRunState& run = runState();
    const ScriptHostHooks& hooks = scriptHostHooks();
    run.statementsSincePoll = 0;
    // The shell's event pump when it installed one, else the host's own cancel poll (the tool's time
    // limit, a test's scripted answer).
    bool cancelKey = hooks.pumpEvents ? hooks.pumpEvents() : host().cancelRequested();
    if (cancelKey) {
        // With a progress window open only progressCanceled is set, and the poll returns 0 unless
        // userCanceled was already set. userCanceled is not cleared here, so a later poll reports
        // it again.
        if (hooks.progressWindowOpen && hooks.progressWindowOpen())
            run.progressCanceled = true;
        else
            run.userCanceled = true;
    }
    if (!run.userCanceled)
        return 0;
    scriptError(scriptmsg::ConversionCanceled);
    return 1;
}

ItemSlotGuard::ItemSlotGuard(ListItem*& slot) : slot_(&slot) { runState().itemSlots.push_back(slot_); }

ItemSlotGuard::~ItemSlotGuard() {
    std::vector<ListItem**>& slots = runState().itemSlots;
    // Searches from the back, so if the same slot is registered twice, the latest registration is
    // the one removed.
    auto found = std::find(slots.rbegin(), slots.rend(), slot_);
    // A reverse iterator's base() is one element past the one it refers to; stepping on first
    // makes base() land on the found element.
    if (found != slots.rend())
        slots.erase(std::next(found).base());
}

// The outcome is remembered so that the destructor takes back only a level that was counted; a
// refused block leaves the depth as it was.
BlockNesting::BlockNesting() : entered_(runState().blockDepth < MaxScriptBlockNesting) {
    if (entered_)
        ++runState().blockDepth;
    else
        scriptError(scriptmsg::NestedTooDeeply);
}

BlockNesting::~BlockNesting() {
    if (entered_)
        --runState().blockDepth;
}

void forgetDeletedItem(const ListItem* item) {
    if (!item)
        return;
    ScriptRunState& run = runState();
    forgetInPosition(run.position, item);
    forgetInPosition(run.tokenStart, item);
    if (isSelfOrBelow(run.lastAdded, item))
        run.lastAdded = nullptr;
    if (isSelfOrBelow(run.openSublist, item))
        run.openSublist = nullptr;
    for (ListItem** slot : run.itemSlots)
        if (isSelfOrBelow(*slot, item))
            *slot = nullptr;
    for (ForeachWalk* walk : run.walks)
        forgetInWalk(*walk, item);
    forgetInTable(itemVariableTable(), item);
    // Source and destination may be the same sheet; the second pass then finds nothing left to
    // clear.
    for (FileInfo* sheet : {run.source, run.destination})
        if (sheet)
            forgetInTable(sheet->symbolTable, item);
    if (isSelfOrBelow(currentVariableItem(), item))
        setCurrentItem(nullptr, nullptr);
}

ScriptHostHooks& scriptHostHooks() {
    static ScriptHostHooks hooks;
    return hooks;
}

}  // namespace scrivan
