// The statement dispatcher: one case per keyword code.
#include "script/interpreter.h"

#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/adjustments.h"
#include "script/control_flow.h"
#include "script/copy_statements.h"
#include "script/expression_cache.h"
#include "script/interaction_statements.h"
#include "script/item_changes.h"
#include "script/item_statements.h"
#include "script/item_window_statements.h"
#include "script/list_blocks.h"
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
    // The position is copied before the look-ahead, so it still names the word itself. The
    // look-ahead only chooses the case: `f(1)` goes to callSubroutine and `a = 1` to
    // assignStatement.
    const ScriptPosition word = run.tokenStart;
    std::string next;
    int code = 0;
    if (!readToken(p, next, RunBufferBytes, code))
        return nullptr;
    // The look-ahead is undone in two parts: the run's position goes back here, and the text
    // pointer goes back through word.resume. Changing one without the other would leave the run's
    // position out of step with the text being read.
    run.position = word;
    if (code == ScOpenParen)
        return callSubroutine(context, word.resume, nullptr);
    return assignStatement(context, word.resume, work);
}

// option on its own works on the last added item.
const char* lastAddedOption(ScriptContext& context, const char* p, std::string& work) {
    ScriptRunState& run = runState();
    // An option right after an add, or after another option, is read by addStatement or
    // optionStatement itself. This path therefore serves an option that other statements separate
    // from its add. The current item is never the target; it only supplies a name for the message.
    if (!run.lastAdded) {
        if (run.position.currentItem)
            scriptError(scriptmsg::NoCurrentItemForOption, run.position.currentItem->name.c_str());
        else
            scriptError(scriptmsg::NoItemForOption);
        return nullptr;
    }
    return optionStatement(context, run.lastAdded, p, work);
}

}  // namespace

// Statements inside blocks that are run through runStatementsUntil come back here, so the checks
// before the switch apply to them too. The order counts: a waiting run of adds is finished first,
// then cancelling is looked at, and only then does the keyword's handler run.
const char* executeStatement(ScriptContext& context, const char* p, std::string& work, int& code) {
    ScriptRunState& run = runState();
    // A statement (with the statements inside it) reports an item's faulty adjustments once.
    AdjustmentReportScope oneReport;
    // What a run of adds left for later is brought up to date before any other statement.
    if (code != ScAdd && code != ScSemicolon)
        endAddStatements();
    if (run.userCanceled) {
        scriptError(scriptmsg::UserCanceled);
        return nullptr;
    }
    // Polling costs more than counting, so the first StatementsPerPoll - 1 statements only raise
    // the counter and the next one calls pollCancel. The counter is not set back here. A true
    // answer stops the run with no further message from this function.
    if (++run.statementsSincePoll >= StatementsPerPoll && pollCancel())
        return nullptr;
    switch (code) {
    case ScCopyright: {
        int next = 0;
        return readToken(p, work, RunBufferBytes, next);
    }
    // Nothing is left to read, so the position goes back unchanged. Handlers may therefore leave
    // the ";" after their statement unread: it comes back as an empty statement.
    case ScEndOfText: case ScEnd: case ScSemicolon:
        return p;
    case ScConvLevels: case ScSubmenu:
        return skipStatement(p, code, work);
    // runStatementsUntil returns its stop codes to its caller without running them. One of these
    // words gets here only when the caller did not list it as a stop, so it belongs to no open
    // branch.
    case ScElse: case ScElseIf: case ScEndIf:
        scriptError(scriptmsg::MisplacedBranch);
        return nullptr;
    // exit ends the run the way a failure does, by returning null. No message is shown, so
    // errorReported is set by hand, as the other silent stops do.
    case ScExit:
        run.errorReported = true;
        return nullptr;
    case ScReturn:
        return returnStatement(context, p, work);
    case ScOption:
        return lastAddedOption(context, p, work);
    case ScAdd:
        return addStatement(context, p, work);
    case ScList:
        return listStatement(context, p, work);
    case ScOptions:
        return optionsStatement(context, p, work);
    case ScItem:
        return itemStatement(context, p, work);
    case ScSelectItem:
        return selectItemStatement(context, p, work);
    case ScSet:
        return setStatement(context, p, work);
    case ScExclude:
        return excludeStatement(p);
    case ScDeleteItem:
        return deleteItemStatement(context, p);
    case ScOpenSublist: case ScCloseSublist:
        return sublistStatement(context, p, code);
    case ScSortList:
        return sortListStatement(context, p);
    case ScCopyItem:
        return copyItemStatement(context, p, work);
    case ScCopyList:
        return copyListStatement(context, p, work);
    case ScCopyDialog:
        return copyDialogStatement(context, p, work);
    case ScCopyAll:
        return copyAllStatement(context, p);
    case ScCopyNotes:
        return copyNotesStatement(context, p);
    case ScCopyOption:
        return copyOptionStatement(context, p);
    case ScUnconverted:
        return unconvertedStatement(context, p, work);
    case ScDatasheet: case ScPurgeDatasheet: case ScPurgeDatasheetItems:
        return dataSheetStatement(context, p, code);
    // The word is not carried out here; meeting it as an ordinary statement is itself the error.
    case ScScriptMode:
        scriptError(scriptmsg::ScriptModeNotOutermost);
        return nullptr;
    case ScWord:
        return wordStatement(context, p, work);
    case ScSub:
        return defineSubroutine(context, p);
    case ScCall:
        return callSubroutine(context, p, nullptr);
    // One handler serves the three declarations and tells them apart by the code.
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
    // The interactive statements.
    case ScDialog:
        return dialogStatement(context, p, work);
    case ScGetFileName:
        return getFileNameStatement(context, p);
    case ScDieRoller:
        return dieRollerStatement(context, p);
    case ScOpenWindow:
        return openWindowStatement(context, p);
    case ScNotes:
        return notesStatement(context, p);
    case ScError: case ScWarn:
        return messageStatement(context, p, code == ScWarn);
    case ScShowProgress:
        return showProgressStatement(context, p);
    case ScAppendProgress:
        return appendProgressStatement(context, p);
    case ScPauseProgress: case ScCloseProgress:
        return pauseProgressStatement(context, p);
    case ScInsertItem:
        return insertItemStatement(context, p);
    case ScEditItem:
        return editItemStatement(context, p);
    case ScAddAutoItems:
        return addAutoItemsStatement(context, p);
    case ScCheckReq:
        return checkReqStatement(context, p);
    case ScCheckAllReq:
        return checkAllReq(context, p);
    case ScShowReq:
        return showReqStatement(context, p);
    case ScShowAllReq:
        return showAllReqStatement(context, p);
    // A keyword code that is added without a case above ends here, is reported with the token's
    // text and stops the run.
    default:
        scriptError(scriptmsg::UnknownCommand, work.c_str());
        return nullptr;
    }
}

const char* runStatementsUntil(ScriptContext& context, const char* p, std::string& work,
                               std::initializer_list<int> stops, int& code) {
    for (;;) {
        // The end of the text ends the loop even when it is not among the stops. A caller that
        // needs a closing word must look at code: a position that is not null does not prove that
        // a stop was found.
        p = readToken(p, work, RunBufferBytes, code);
        if (!p || code == ScEndOfText)
            return p;
        // The stop has been read already, so the returned position lies after it and the caller
        // goes on with what follows the word.
        for (int stop : stops)
            if (code == stop)
                return p;
        p = executeStatement(context, p, work, code);
        if (!p)
            return nullptr;
    }
}

bool evaluateScriptText(ScriptContext& context, std::string_view text, TypedValue& result) {
    // evaluateCached answers 0 for success, which is turned into true here. The current item is
    // handed on as it is, and may be null.
    return evaluateCached(context.table, runState().position.currentItem, text, result) == 0;
}

// Must not be merged with isTrueForLoop: a text is judged here by its integer form, there only by
// whether it is empty.
bool isTrueForIf(const TypedValue& value) { return valueToInt(value) != 0; }

bool isTrueForLoop(const TypedValue& value) {
    switch (value.type) {
    case TypeInteger: return value.i != 0;
    // The float is compared without conversion to an integer, so 0.5 keeps a loop going.
    case TypeFloat: return value.f != 0.0f;
    // A null text pointer counts as an empty text and is false.
    case TypeString: return value.s && value.s[0] != '\0';
    default: return false;
    }
}

}  // namespace scrivan
