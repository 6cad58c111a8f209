// The statement dispatcher: one case per keyword code.
#include "script/interpreter.h"

#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "script/control_flow.h"
#include "script/expression_cache.h"
#include "script/picture_statement.h"
#include "script/run_state.h"
#include "script/script_keywords.h"
#include "script/script_limits.h"
#include "script/script_messages.h"
#include "script/statement_skipper.h"
#include "script/subroutines.h"
#include "script/tokenizer.h"
#include "script/variables.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// A word or string first: a call when "(" follows, else an assignment; both re-read from the word.
const char* wordStatement(ScriptContext& context, const char* p, std::string& work) {
    ScriptRunState& run = runState();
    const ScriptPosition word = run.tokenStart;
    std::string next;
    int code = 0;
    if (!readToken(p, next, RunBufferBytes, code))
        return nullptr;
    run.position = word;
    if (code == ScOpenParen)
        return callSubroutine(context, word.resume, nullptr);
    return assignStatement(context, word.resume, work);
}

const char* optionStatement(const std::string& work) {
    ScriptRunState& run = runState();
    if (!run.lastAdded) {
        if (run.position.currentItem)
            scriptError(scriptmsg::NoCurrentItemForOption, run.position.currentItem->name.c_str());
        else
            scriptError(scriptmsg::NoItemForOption);
        return nullptr;
    }
    scriptError(scriptmsg::NotImplemented, work.c_str());
    return nullptr;
}

const char* notImplemented(const std::string& work) {
    scriptError(scriptmsg::NotImplemented, work.c_str());
    return nullptr;
}

}  // namespace

const char* executeStatement(ScriptContext& context, const char* p, std::string& work, int& code) {
    ScriptRunState& run = runState();
    if (run.userCanceled) {
        scriptError(scriptmsg::UserCanceled);
        return nullptr;
    }
    if (++run.statementsSincePoll >= StatementsPerPoll && pollCancel())
        return nullptr;
    switch (code) {
    case ScCopyright: {
        int next = 0;
        return readToken(p, work, RunBufferBytes, next);
    }
    case ScEndOfText: case ScEnd: case ScSemicolon:
        return p;
    case ScConvLevels: case ScSubmenu:
        return skipStatement(p, code, work);
    case ScElse: case ScElseIf: case ScEndIf:
        scriptError(scriptmsg::MisplacedBranch);
        return nullptr;
    case ScExit:
        run.errorReported = true;
        return nullptr;
    case ScReturn:
        return returnStatement(context, p, work);
    case ScOption:
        return optionStatement(work);
    case ScScriptMode:
        scriptError(scriptmsg::ScriptModeNotOutermost);
        return nullptr;
    case ScWord:
        return wordStatement(context, p, work);
    case ScSub:
        return defineSubroutine(context, p);
    case ScCall:
        return callSubroutine(context, p, nullptr);
    case ScVar: case ScArray: case ScFunc:
        return declareVariables(context, p, work, code);
    case ScIf:
        return ifStatement(context, p, work);
    case ScFor:
        return forStatement(context, p, work);
    case ScWhile:
        return whileStatement(context, p, work);
    case ScForeach:
        return foreachStatement(context, p, work);
    case ScInclude:
        return includeStatement(context, p, work);
    case ScExec:
        return execStatement(context, p, work);
    case ScPictureLibrary:
        return pictureLibraryStatement(context, p, work);
    // The statements that build and change sheets and the interactive ones.
    case ScAdd: case ScAddAutoItems: case ScAppendProgress: case ScCheckAllReq: case ScCheckReq:
    case ScCloseProgress: case ScCloseSublist: case ScCopyAll: case ScCopyDialog: case ScCopyItem: case ScCopyList:
    case ScCopyNotes: case ScCopyOption: case ScDatasheet: case ScDeleteItem: case ScDialog: case ScDieRoller:
    case ScEditItem: case ScExclude: case ScError: case ScGetFileName: case ScInsertItem: case ScItem: case ScList:
    case ScNotes: case ScOpenSublist: case ScOpenWindow: case ScOptions: case ScPauseProgress:
    case ScPurgeDatasheet: case ScPurgeDatasheetItems: case ScShowProgress: case ScShowReq: case ScSelectItem:
    case ScSet: case ScShowAllReq: case ScSortList: case ScUnconverted: case ScWarn:
        return notImplemented(work);
    default:
        scriptError(scriptmsg::UnknownCommand, work.c_str());
        return nullptr;
    }
}

const char* runStatementsUntil(ScriptContext& context, const char* p, std::string& work,
                               std::initializer_list<int> stops, int& code) {
    for (;;) {
        p = readToken(p, work, RunBufferBytes, code);
        if (!p || code == ScEndOfText)
            return p;
        for (int stop : stops)
            if (code == stop)
                return p;
        p = executeStatement(context, p, work, code);
        if (!p)
            return nullptr;
    }
}

bool evaluateScriptText(ScriptContext& context, std::string_view text, TypedValue& result) {
    return evaluateCached(context.table, runState().position.currentItem, text, result) == 0;
}

bool isTrueForIf(const TypedValue& value) { return valueToInt(value) != 0; }

bool isTrueForLoop(const TypedValue& value) {
    switch (value.type) {
    case TypeInteger: return value.i != 0;
    case TypeFloat: return value.f != 0.0f;
    case TypeString: return value.s && value.s[0] != '\0';
    default: return false;
    }
}

}  // namespace scrivan
