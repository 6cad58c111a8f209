// The file built-ins: getsourcedir, fileexists and getfilevalue. They only look at files and ask other
// sheets for values; nothing is opened for writing and nothing is run.
#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "files/paths.h"
#include "formula/builtins.h"
#include "formula/expression_error.h"
#include "formula/symbol_table.h"
#include "formula/values.h"

namespace scrivan::builtins {

namespace {

int builtinGetsourcedir(BuiltinCall& call) { return setTextResult(call, sourceDirectory()); }

// True when the path names an existing entry that is not a folder. Names may use "\" or "/" and, on a
// case-sensitive file system, any letter case.
bool isExistingFile(std::string_view path) {
    if (path.empty() || utf8Length(path) > MaxPathChars) return false;
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(locateFile(path), error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

int builtinFileexists(BuiltinCall& call) {
    if (call.argCount < 1 || call.argCount > 2) return setExprError(ErrStackOverflow);
    for (int i = 0; i < call.argCount; ++i)
        if (call.args[i].type != TypeString) return ErrNone;  // integer 0
    std::string path(textOf(call.args[0]));
    if (call.argCount == 2) path.append("\\").append(textOf(call.args[1]));
    call.result = integerValue(isExistingFile(path) ? 1 : 0);
    return ErrNone;
}

int builtinGetfilevalue(BuiltinCall& call) {
    auto external = builtinServices().externalValue;
    if (!external) return setExprError(ErrInternal);
    std::string_view file, expression;
    if (int error = textArgument(call, 0, &file)) return error;
    if (int error = textArgument(call, 1, &expression)) return error;
    TypedValue shared;
    if (!external(call.table ? call.table->sheet : nullptr, file, expression, &shared)) return ErrNone;
    if (!isPlainValue(shared)) return setExprError(ErrWrongTypeForIndexing);
    if (!copyValue(call.result, shared)) return setExprError(ErrNoMemory);
    return ErrNone;
}

}  // namespace

void installFileBuiltins() {
    setBuiltinFunction(IdGetsourcedir, builtinGetsourcedir);
    setBuiltinFunction(IdFileexists, builtinFileexists);
    setBuiltinFunction(IdGetfilevalue, builtinGetfilevalue);
}

}  // namespace scrivan::builtins
