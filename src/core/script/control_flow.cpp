// if, for, while, foreach, include, exec and return.
#include "script/control_flow.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>

#include "base/registry_settings.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "files/paths.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "gamesystem/game_systems.h"
#include "items/item_variables.h"
#include "rules/selection_rules.h"
#include "script/interpreter.h"
#include "script/run_state.h"
#include "script/script_file.h"
#include "script/script_keywords.h"
#include "script/script_limits.h"
#include "script/script_messages.h"
#include "script/statement_skipper.h"
#include "script/substitution.h"
#include "script/tokenizer.h"
#include "sheet/game_system_records.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

// Substitutes and evaluates a control text; false after the message (the format takes the text).
bool evaluateControl(ScriptContext& context, std::string text, const char* errorFormat, TypedValue& value) {
    if (!substituteExpression(context, text, RunBufferBytes))
        return false;
    if (!evaluateScriptText(context, text, value)) {
        scriptError(errorFormat, text.c_str());
        return false;
    }
    return true;
}

// Evaluates the condition from its unsubstituted text at each call, so a loop sees what its body
// changed. False means that the evaluation failed; the answer itself is in holds.
bool conditionHolds(ScriptContext& context, const std::string& text, const char* errorFormat, bool forIf,
                    bool& holds) {
    TypedValue value = integerValue(0);
    if (!evaluateControl(context, text, errorFormat, value))
        return false;
    holds = forIf ? isTrueForIf(value) : isTrueForLoop(value);
    freeValue(value);
    return true;
}

const char* missingEndif(int line) {
    scriptError(scriptmsg::MissingEndif, line);
    return nullptr;
}

// The branch of a true condition, then the rest of the if skipped.
const char* runTrueBranch(ScriptContext& context, const char* p, std::string& work, int ifLine) {
    // With if (1) A elseif (2) B else C endif, A runs and stops at elseif, the loop below passes
    // over (2) and B, and the last skip passes over C.
    int code = 0;
    p = runStatementsUntil(context, p, work, {ScElse, ScElseIf, ScEndIf, ScEnd}, code);
    if (!p)
        return nullptr;
    if (code == ScEnd)
        return missingEndif(ifLine);
    std::string condition;
    while (code == ScElseIf) {
        // The condition of a later elseif is read only to get past its parentheses; it is not
        // evaluated, since a branch has already run.
        p = readParenthesized(p, condition, ConditionBytes);
        if (p)
            p = skipToBranch(p, work, code);
        if (!p)
            return nullptr;
    }
    if (code == ScElse) {
        p = skipToBranch(p, work, code);
        if (!p)
            return nullptr;
    }
    if (code == ScEndIf || code == ScEndOfText)
        return p;
    return missingEndif(ifLine);
}

// ---- loops

// Where a loop's body starts and where the statement ends, with their lines.
struct LoopBounds {
    const char* body = nullptr;
    int bodyLine = 0;
    const char* end = nullptr;
    int endLine = 0;
};

// The end is looked for before the first pass, since a condition that fails at once leaves the
// body unread. The line is taken on both sides of skipUntil: before it for the body, after it for
// the end.
bool findLoopEnd(const char* body, std::string& work, int endCode, LoopBounds& bounds) {
    ScriptRunState& run = runState();
    bounds.body = body;
    bounds.bodyLine = run.position.line;
    bounds.end = skipUntil(body, endCode, work);
    bounds.endLine = run.position.line;
    return bounds.end != nullptr;
}

// One pass of a loop's body; false when it stopped or ran to the end of the text (reported).
bool runLoopBody(ScriptContext& context, const LoopBounds& bounds, std::string& work, int endCode,
                 const char* missingFormat, int startLine) {
    // Each pass starts at the body again, so the line goes back with it; otherwise messages from
    // the body would name lines past the loop's end.
    runState().position.line = bounds.bodyLine;
    int code = 0;
    const char* p = runStatementsUntil(context, bounds.body, work, {endCode}, code);
    if (!p)
        return false;
    if (code != endCode) {
        scriptError(missingFormat, startLine);
        return false;
    }
    return true;
}

const char* loopDone(const LoopBounds& bounds) {
    runState().position.line = bounds.endLine;
    return bounds.end;
}

// The three parts of a for: "name = initial ; condition ; name = increment".
struct ForParts {
    std::string name;
    std::string initial;
    std::string condition;
    std::string increment;  // empty: none
};

// Bytes from 0x80 up are accepted so that non-ASCII UTF-8 letters pass. The cast is needed where
// char is signed: such a byte would be negative and fail the last test.
bool isForNameChar(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '@' ||
           u >= 0x80;
}

// The name at the start of the text and the text after its "="; false when there is no such name.
bool splitAssignment(std::string_view text, std::string& name, std::string_view& value) {
    // For "i = 1" the name is "i" and the value " 1", still untrimmed. The value is a view into
    // the text, which has to outlive it.
    text = trimSpaces(text);
    size_t length = 0;
    while (length < text.size() && isForNameChar(text[length]))
        ++length;
    name = std::string(text.substr(0, length));
    std::string_view rest = trimSpaces(text.substr(length));
    if (length == 0 || length > NameBytes - 1 || rest.empty() || rest[0] != '=')
        return false;
    value = rest.substr(1);
    return true;
}

// Splits "i = 1; i < 4; i = i + 1" into the name "i", the initial "1", the condition "i < 4" and
// the increment "i + 1". Nothing is substituted or evaluated yet.
bool parseForParts(const std::string& text, ForParts& parts) {
    std::string_view initial;
    if (!splitAssignment(text, parts.name, initial)) {
        scriptError(scriptmsg::ForVariableExpected);
        return false;
    }
    // In " 1; i < 4; i = i + 1" the semicolons stand at 2 and 9, so the condition is the 6
    // characters from 3. A missing first one makes the second missing too, so one test covers
    // both.
    size_t first = initial.find(';');
    size_t second = first == std::string_view::npos ? first : initial.find(';', first + 1);
    if (second == std::string_view::npos) {
        scriptError(scriptmsg::ForSemicolonExpected);
        return false;
    }
    parts.initial = std::string(trimSpaces(initial.substr(0, first)));
    parts.condition = std::string(trimSpaces(initial.substr(first + 1, second - first - 1)));
    std::string_view increment = trimSpaces(initial.substr(second + 1));
    // The increment may be left out, but the semicolon before it may not. forStatement then goes
    // from the body straight to the condition.
    if (increment.empty())
        return true;
    std::string incrementName;
    std::string_view incrementValue;
    if (!splitAssignment(increment, incrementName, incrementValue) || !equalsNoCase(incrementName, parts.name)) {
        scriptError(scriptmsg::ForSameVariable);
        return false;
    }
    parts.increment = std::string(trimSpaces(incrementValue));
    return true;
}

// The initial text is substituted and stored as the variable's formula, while the increment stores
// a computed value. An existing variable of that name is taken over, and the loop does not remove
// a new one when it ends.
bool initializeForVariable(ScriptContext& context, const ForParts& parts) {
    std::string initial = parts.initial;
    if (!substituteExpression(context, initial, RunBufferBytes))
        return false;
    bool done = false;
    if (Symbol* existing = findSymbol(context.table, parts.name))
        done = setVariableFormula(context.table, existing, initial) == 0;
    else
        done = defineVariable(context.table, parts.name, initial) != nullptr;
    if (!done)
        scriptError(scriptmsg::ForInitFailed, parts.name.c_str(), initial.c_str());
    return done;
}

// The new value is worked out before the variable is set, so an increment such as i + 1 reads the
// old value: 1 gives 2.
bool incrementForVariable(ScriptContext& context, const ForParts& parts) {
    TypedValue value = integerValue(0);
    if (!evaluateControl(context, parts.increment, scriptmsg::IncrementExpressionError, value))
        return false;
    // The variable is looked up again after each pass, since the body may have removed it; that
    // ends the loop with a message.
    Symbol* variable = findSymbol(context.table, parts.name);
    bool set = variable && setVariableValue(context.table, variable, value) == 0;
    freeValue(value);
    if (!set)
        scriptError(scriptmsg::ForIncrementFailed);
    return set;
}

// ---- foreach

// The run's item pointers that a foreach changes for each item, put back when it ends.
class ForeachScope {
public:
    // Members are initialised in the order of their declaration: table_ comes first because the
    // two table slots are read through it, guards_ last because it takes the slots once they are
    // filled. Without a source sheet the table slots stay null.
    explicit ForeachScope(ScriptContext& context)
        : table_(context.source ? context.source->symbolTable : nullptr),
          tableItem_(table_ ? table_->currentItem : nullptr),
          tableContext_(table_ ? table_->contextItem : nullptr),
          currentItem_(runState().position.currentItem),
          currentOption_(runState().position.currentOption),
          lastAdded_(runState().lastAdded),
          variableItem_(currentVariableItem()),
          variableOption_(currentVariableOption()),
          guards_{ItemSlotGuard(tableItem_), ItemSlotGuard(tableContext_), ItemSlotGuard(currentItem_),
                  ItemSlotGuard(lastAdded_), ItemSlotGuard(variableItem_)} {}
    ~ForeachScope() {
        ScriptRunState& run = runState();
        if (table_) {
            table_->currentItem = tableItem_;
            table_->contextItem = tableContext_;
        }
        run.position.currentItem = currentItem_;
        // The saved option has no guard of its own, so it goes back only when the slot of its item
        // still holds one.
        run.position.currentOption = currentItem_ ? currentOption_ : nullptr;
        run.lastAdded = lastAdded_;
        setCurrentItem(variableItem_, variableItem_ ? variableOption_ : nullptr);
    }
    ForeachScope(const ForeachScope&) = delete;
    ForeachScope& operator=(const ForeachScope&) = delete;

    // Makes the item current in the run's position, the item variables and the source sheet's
    // table, which have to agree while the body runs. The option is cleared so that one chosen for
    // the item before does not carry over.
    void visit(ListItem* item) {
        ScriptRunState& run = runState();
        run.position.currentItem = item;
        run.position.currentOption = nullptr;
        if (run.sameSheet)
            run.lastAdded = item;
        setCurrentItem(item, nullptr);
        if (table_) {
            table_->currentItem = item;
            table_->contextItem = item;
        }
    }

private:
    SymbolTable* table_;
    ListItem* tableItem_;
    ListItem* tableContext_;
    ListItem* currentItem_;
    ItemOption* currentOption_;
    ListItem* lastAdded_;
    ListItem* variableItem_;
    ItemOption* variableOption_;
    ItemSlotGuard guards_[5];
};

struct ForeachRun {
    ScriptContext& context;
    std::string& work;
    LoopBounds bounds;
    int startLine;
    ActiveRuleSet* rules;
    ForeachScope& scope;
    ListItem* previous = nullptr;  // the item visited before, the rules' context
};

// The level's walk stays registered with the run while it lives, so deletions move it on.
class WalkRegistration {
public:
    // Walks are kept as a stack with the innermost last. The destructor drops the last one, so
    // registrations have to end in the reverse order of their start, as local objects do.
    explicit WalkRegistration(ForeachWalk& walk) { runState().walks.push_back(&walk); }
    ~WalkRegistration() { runState().walks.pop_back(); }
    WalkRegistration(const WalkRegistration&) = delete;
    WalkRegistration& operator=(const WalkRegistration&) = delete;
};

// Walks a level depth first: an item, then its children, then the next item. Each level enters a
// block nesting of its own, and the walk stops when that is refused.
bool walkItems(ForeachRun& run, ListItem* chain) {
    BlockNesting nesting;
    if (!nesting.entered())
        return false;
    ForeachWalk walk;
    WalkRegistration registration(walk);
    ItemSlotGuard previousGuard(run.previous);
    for (ListItem* item = chain; item; item = walk.next) {
        walk = ForeachWalk{item, item->next, false, false};
        // A refused item is passed over with its children and does not become the previous one: of
        // A, B and C with B refused, C is tested against A.
        if (run.rules && !run.rules->allows(item, run.previous))
            continue;
        if (pollCancel())
            return false;
        // The events handled by the poll may have deleted the item or its level.
        if (walk.chainGone)
            return true;
        if (walk.visitingGone)
            continue;
        run.scope.visit(item);
        if (!runLoopBody(run.context, run.bounds, run.work, ScEndForeach, scriptmsg::MissingEndforeach, run.startLine))
            return false;
        // Once the level is gone, walk.next may not be followed either. The result is still true,
        // so the level above goes on with its own items.
        if (walk.chainGone)
            return true;
        if (!walk.visitingGone) {
            // Set before the children are walked, so the first child is tested against its parent.
            // For A with children A1 and A2, then B, all allowed and kept, B is tested against A2.
            run.previous = item;
            if (item->isSublist() && !walkItems(run, item->children))
                return false;
        }
        if (walk.chainGone)
            return true;
    }
    return true;
}

// The items a foreach walks: a "*" name the source's master list, any other the source's list.
bool foreachChain(ScriptContext& context, const std::string& name, ListItem*& chain,
                  std::unique_ptr<ActiveRuleSet>& rules) {
    if (name.starts_with("*")) {
        std::string masterName = name.substr(1);
        MasterList* master = findSheetMasterList(context.source, masterName);
        if (!master) {
            scriptError(scriptmsg::MissingDataList, masterName.c_str());
            return false;
        }
        chain = master->items;
        // Rules are built for the destination sheet, and only for a master list; without a set no
        // item is refused. An empty list leaves the chain null, which is no error: the walk just
        // visits nothing.
        if (settingOn(setting::ApplyRules))
            rules = buildActiveRules(context.destination, masterName);
        return true;
    }
    ListWindow* list = findList(context.source, name);
    if (!list) {
        scriptError(scriptmsg::MissingListWindow, name.c_str());
        return false;
    }
    chain = list->items;
    return true;
}

// ---- include

std::optional<std::string> readIncludeFile(const std::string& name) {
    std::optional<std::string> path = dataFilePath(name);
    if (!path) {
        runState().errorReported = true;  // the refusal told why
        return std::nullopt;
    }
    std::filesystem::path file = toFsPath(*path);
    std::error_code error;
    std::ifstream in(file, std::ios::binary);
    if (!in || !std::filesystem::is_regular_file(file, error)) {
        scriptError(scriptmsg::IncludeCannotOpen, name.c_str());
        return std::nullopt;
    }
    auto size = std::filesystem::file_size(file, error);
    // The error is tested first because a failed file_size returns the largest value instead of a
    // size. The flag is set by hand because the message does not go through scriptError.
    if (error || static_cast<long long>(size) > MaxScriptFileBytes) {
        showOutOfMemory();
        runState().errorReported = true;
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        scriptError(scriptmsg::IncludeReadError, name.c_str());
        return std::nullopt;
    }
    std::string text = decodeTextFile(bytes);
    // The text is run through c_str(), so it is cut at the first zero byte: "ab", a zero and "cd"
    // become "ab".
    if (size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return text;
}

// Puts the file name and line back when an included file has run.
class IncludeFrame {
public:
    // The whole position is copied, but only the file name and the line go back: a change the
    // included file makes to the current item or option is not undone here.
    explicit IncludeFrame(const std::string& name) : saved_(runState().position) {
        ScriptRunState& run = runState();
        ++run.includeDepth;
        run.position.fileName = internScriptName(name);
        run.position.line = 1;
    }
    ~IncludeFrame() {
        ScriptRunState& run = runState();
        --run.includeDepth;
        run.position.fileName = saved_.fileName;
        run.position.line = saved_.line;
    }
    IncludeFrame(const IncludeFrame&) = delete;
    IncludeFrame& operator=(const IncludeFrame&) = delete;

private:
    ScriptPosition saved_;
};

}  // namespace

// Each turn of the loop tests one condition, until one holds or no elseif follows. With if (0) A
// elseif (1) B else C endif, the first turn skips A and stops at elseif, and the second hands B to
// runTrueBranch, which skips C.
const char* ifStatement(ScriptContext& context, const char* p, std::string& work) {
    BlockNesting nesting;
    if (!nesting.entered())
        return nullptr;
    const int ifLine = runState().tokenStart.line;
    for (;;) {
        std::string condition;
        p = readParenthesized(p, condition, ConditionBytes);
        bool holds = false;
        if (!p || !conditionHolds(context, condition, scriptmsg::IfExpressionError, true, holds))
            return nullptr;
        if (holds)
            return runTrueBranch(context, p, work, ifLine);
        int code = 0;
        p = skipToBranch(p, work, code);
        if (!p)
            return nullptr;
        if (code == ScElseIf)
            continue;
        if (code == ScEndIf)
            return p;
        if (code == ScEndOfText)
            return missingEndif(ifLine);
        p = runStatementsUntil(context, p, work, {ScEndIf, ScEnd}, code);
        if (!p)
            return nullptr;
        return code == ScEndIf ? p : missingEndif(ifLine);
    }
}

// The variable is set first, then the end is found, then condition, body and increment take turns.
// With i = 1; i < 4; i = i + 1 and a body that leaves i alone, the body runs for 1, 2 and 3, and i
// is 4 afterwards.
const char* forStatement(ScriptContext& context, const char* p, std::string& work) {
    BlockNesting nesting;
    if (!nesting.entered())
        return nullptr;
    const int forLine = runState().tokenStart.line;
    std::string text;
    ForParts parts;
    p = readParenthesized(p, text, ConditionBytes);
    if (!p || !parseForParts(text, parts) || !initializeForVariable(context, parts))
        return nullptr;
    LoopBounds bounds;
    if (!findLoopEnd(p, work, ScEndFor, bounds))
        return nullptr;
    while (!pollCancel()) {
        bool holds = false;
        if (!conditionHolds(context, parts.condition, scriptmsg::ControlExpressionError, false, holds))
            return nullptr;
        if (!holds)
            return loopDone(bounds);
        if (!runLoopBody(context, bounds, work, ScEndFor, scriptmsg::MissingEndfor, forLine))
            return nullptr;
        if (!parts.increment.empty() && !incrementForVariable(context, parts))
            return nullptr;
    }
    return nullptr;
}

// The condition is tested before each pass, so the body may not run at all. Its text is kept
// unsubstituted here, because each test substitutes it anew.
const char* whileStatement(ScriptContext& context, const char* p, std::string& work) {
    BlockNesting nesting;
    if (!nesting.entered())
        return nullptr;
    const int whileLine = runState().tokenStart.line;
    std::string condition;
    p = readParenthesized(p, condition, ConditionBytes);
    LoopBounds bounds;
    if (!p || !findLoopEnd(p, work, ScEndWhile, bounds))
        return nullptr;
    while (!pollCancel()) {
        bool holds = false;
        if (!conditionHolds(context, condition, scriptmsg::ControlExpressionError, false, holds))
            return nullptr;
        if (!holds)
            return loopDone(bounds);
        if (!runLoopBody(context, bounds, work, ScEndWhile, scriptmsg::MissingEndwhile, whileLine))
            return nullptr;
    }
    return nullptr;
}

// The name is substituted and the list found once, before the first pass, so a body that changes a
// variable used in the name does not change the list being walked.
const char* foreachStatement(ScriptContext& context, const char* p, std::string& work) {
    BlockNesting nesting;
    if (!nesting.entered())
        return nullptr;
    const int foreachLine = runState().tokenStart.line;
    std::string name;
    p = readParenthesized(p, name, ConditionBytes);
    if (!p || !substituteExpression(context, name, RunBufferBytes))
        return nullptr;
    name = std::string(trimSpaces(name));
    ListItem* chain = nullptr;
    std::unique_ptr<ActiveRuleSet> rules;
    if (!foreachChain(context, name, chain, rules))
        return nullptr;
    LoopBounds bounds;
    if (!findLoopEnd(p, work, ScEndForeach, bounds))
        return nullptr;
    bool walked = false;
    {
        // The current items are put back when this block closes. The run refers to the rules and
        // the scope, so both have to outlive it.
        ForeachScope scope(context);
        ForeachRun run{context, work, bounds, foreachLine, rules.get(), scope};
        walked = walkItems(run, chain);
    }
    return walked ? loopDone(bounds) : nullptr;
}

const char* includeStatement(ScriptContext& context, const char* p, std::string& work) {
    std::string name;
    p = scanStatement(p, name, IncludeNameBytes, ";");
    if (!p || !substituteExpression(context, name, IncludeNameBytes))
        return nullptr;
    if (runState().includeDepth >= MaxIncludeNesting) {
        scriptError(scriptmsg::IncludeTooDeep, name.c_str());
        return nullptr;
    }
    std::optional<std::string> text = readIncludeFile(name);
    if (!text)
        return nullptr;
    // Opened only after the file has been read, so that messages about opening or reading it still
    // name the including file.
    IncludeFrame frame(name);
    int code = 0;
    const char* end = runStatementsUntil(context, text->c_str(), work, {}, code);
    return end ? p : nullptr;
}

// Nothing of the new script runs here: it is prepared in the run, and null unwinds the enclosing
// statements. restartPending tells this stop from a failure.
const char* execStatement(ScriptContext& context, const char* p, std::string& work) {
    ScriptRunState& run = runState();
    std::string name;
    p = scanStatement(p, name, ExecNameBytes, ";");
    if (!p || !substituteExpression(context, name, ExecNameBytes))
        return nullptr;
    run.execName = name;
    // Header messages name the file being read.
    run.position.fileName = internScriptName(run.execName);
    std::string text;
    ScriptHeader header;
    std::optional<std::string> path = dataFilePath(name);
    if (!path) {
        run.errorReported = true;  // the refusal told why
        return nullptr;
    }
    const char* body = readScriptHeader(*path, text, RunBufferBytes, ConversionTitleBytes, header);
    if (!body)
        return nullptr;
    const char* sourceSystem = context.source ? context.source->gameSystemName.c_str() : "";
    const char* destinationSystem = context.destination ? context.destination->gameSystemName.c_str() : "";
    if (!equalsNoCase(header.sourceGameSystem, sourceSystem) ||
        !equalsNoCase(header.destinationGameSystem, destinationSystem)) {
        scriptError(scriptmsg::ExecMismatch, header.sourceGameSystem.c_str(), sourceSystem);
        return nullptr;
    }
    // Kept as an offset because moving a string may move its characters (a short one can be stored
    // in the object itself), which would leave body pointing at the old place.
    size_t offset = static_cast<size_t>(body - text.c_str());
    // This replaces the text that p and the enclosing loops may point into, so neither may be read
    // from here on.
    run.scriptText = std::move(text);
    run.restartPosition = run.scriptText.c_str() + offset;
    run.restartLine = run.position.line;
    run.restartPending = true;
    return nullptr;
}

const char* returnStatement(ScriptContext& context, const char* p, std::string& work) {
    ScriptRunState& run = runState();
    const ScriptPosition saved = run.position;
    int code = 0;
    const char* after = readToken(p, work, RunBufferBytes, code);
    if (!after)
        return nullptr;
    freeValue(run.returnValue);
    if (code != ScSemicolon) {
        // The token read ahead is read again by scanStatement from the unchanged p, so the
        // position goes back first; otherwise line breaks before the value would count twice.
        run.position = saved;
        std::string text;
        if (!scanStatement(p, text, RunBufferBytes, ";"))
            return nullptr;
        TypedValue value = integerValue(0);
        if (!evaluateControl(context, text, scriptmsg::ReturnExpressionError, value))
            return nullptr;
        // The run takes over the value, so it is not freed here, unlike in conditionHolds.
        run.returnValue = value;
    }
    // Null otherwise stands for an error; marking one as reported keeps this stop quiet, and
    // returning tells what it was.
    run.errorReported = true;
    run.returning = true;
    return nullptr;
}

}  // namespace scrivan
