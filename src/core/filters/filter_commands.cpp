// The control-command dispatcher and the commands that are one line: @assign, @array, @dest,
// @header, @footer, @translate and @fail.
#include "filters/filter_commands.h"

#include <string>

#include "base/host.h"
#include "base/message_style.h"
#include "base/messages.h"
#include "base/text.h"
#include "filters/filter_errors.h"
#include "filters/filter_run_internal.h"
#include "formula/expression.h"
#include "formula/interpreter.h"
#include "formula/symbol_table.h"
#include "formula/values.h"

namespace scrivan {
namespace {

bool runAssign(FilterRun& run, std::string_view argument) {
    std::string_view text = trimBlanks(cutAtLineEnd(argument));
    if (text.starts_with('=')) {
        reportFilterError("Variable missing in assign");
        return false;
    }
    size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        reportFilterError("Missing '=' in filter assignment");
        return false;
    }
    std::string name(trimBlanks(text.substr(0, equals)));
    std::string expression(trimBlanks(text.substr(equals + 1)));
    Symbol* symbol = findSymbol(run.table, name);
    if (!symbol && !(symbol = defineVariable(run.table, name, "0"))) {
        reportFilterError("Error defining %s=%s", name.c_str(), expression.c_str());
        return false;
    }
    TypedValue value;
    if (parseExp(run.table, expression, &value) != 0 || setVariableValue(run.table, symbol, value) != 0) {
        reportFilterError("Error setting %s to %s", name.c_str(), expression.c_str());
        return false;
    }
    return true;
}

bool runArray(FilterRun& run, std::string_view argument) {
    std::string_view text = trimBlanks(cutAtLineEnd(argument));
    size_t equals = text.find('=');
    std::string declaration(trimBlanks(text.substr(0, equals)));
    std::string elements(equals == std::string_view::npos ? std::string_view() : trimBlanks(text.substr(equals + 1)));
    size_t bracket = declaration.find('[');
    if (bracket == std::string::npos) {
        reportFilterError("Missing '[' in array definition");
        return false;
    }
    std::string name(trimBlanks(std::string_view(declaration).substr(0, bracket)));
    Symbol* existing = findSymbol(run.table, name);
    if (existing) {
        if (existing->kind == KindArray)
            return true;
        reportFilterError("Array %s is already defined as something else", name.c_str());
        return false;
    }
    if (!defineArray(run.table, declaration, elements)) {
        reportFilterError("Error defining array: %s", declaration.c_str());
        return false;
    }
    return true;
}

void switchSink(FilterRun& run, int kind, std::string_view argument) {
    run.currentSink = findOrCreateSink(*run.sinks, kind, trimBlanks(cutAtLineEnd(argument)));
    if (kind != SinkDestination)
        run.currentSink->text.clear();
}

void runTranslate(FilterRun& run, std::string_view argument) {
    std::string_view value = trimBlanks(cutAtLineEnd(argument));
    if (equalsNoCase(value, "false"))
        run.translating = false;
    else if (equalsNoCase(value, "true"))
        run.translating = true;
    else
        run.translating = leadingInteger(value) != 0;
}

bool runFail(std::string_view argument) {
    showMessageBox("Copy Filter Error", MsgIconWarning, "%s", std::string(cutAtLineEnd(argument)).c_str());
    return false;
}

}  // namespace

bool filterCancelRequested() { return host().cancelRequested(); }

// Runs a block command one level deeper; too deep a nesting ends the run.
template <typename Block>
bool runNested(FilterRun& run, Block block, std::string_view argument) {
    if (run.blockDepth >= MaxBlockNesting) {
        reportFilterError("Blocks are nested too deeply in the filter (at most %d).", MaxBlockNesting);
        return false;
    }
    ++run.blockDepth;
    bool succeeded = block(run, argument);
    --run.blockDepth;
    return succeeded;
}

bool runControlCommand(FilterRun& run, std::string_view line) {
    std::string word = commandWord(line, MaxCommandWordChars);
    size_t at = line.find('@');
    size_t after = at + 1 + word.size();
    // The character right after the word is passed over.
    std::string_view argument = after < line.size() ? line.substr(nextCharBoundary(line, after)) : std::string_view();
    if (word == "if")
        return runNested(run, runIf, argument);
    if (word == "foreach")
        return runNested(run, runForeach, argument);
    if (word == "options")
        return runNested(run, runOptions, argument);
    if (word == "while")
        return runNested(run, runWhile, argument);
    if (word == "assign")
        return runAssign(run, argument);
    if (word == "array")
        return runArray(run, argument);
    if (word == "dest" || word == "header" || word == "footer") {
        switchSink(run, word == "dest" ? SinkDestination : word == "header" ? SinkHeader : SinkFooter, argument);
        return true;
    }
    if (word == "translate") {
        runTranslate(run, argument);
        return true;
    }
    if (word == "fail")
        return runFail(argument);
    if (word == "writepicture")
        return runWritePicture(run, argument);
    reportFilterError("Bad filter command: %s", word.c_str());
    return false;
}

}  // namespace scrivan
