// "$" substitution in two phases: the "$" forms into the expansion, then the "$+" functions into
// the caller's text.
#include "script/substitution.h"

#include <string_view>

#include "base/numbers.h"
#include "base/text.h"
#include "filters/filter_values.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_variables.h"
#include "items/option_values.h"
#include "script/dollar_functions.h"
#include "script/interpreter.h"
#include "script/run_state.h"
#include "script/script_limits.h"
#include "script/script_messages.h"
#include "script/subroutines.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

bool isNameStart(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u >= 0x80;
}

// The length of the name at p: letters, digits and "_", "@" allowed first.
size_t nameLength(const char* p) {
    size_t length = 0;
    if (p[0] == '@')
        ++length;
    while (isNameStart(p[length]))
        ++length;
    return length;
}

bool noCurrentReference() {
    scriptError(scriptmsg::NoCurrentReference);
    return false;
}

// The text a "$" form of the current item or option stands for.
bool itemReplacement(char form, std::string& replacement) {
    const ScriptPosition& position = runState().position;
    ListItem* item = position.currentItem;
    ItemOption* option = position.currentOption;
    if (!item)
        return noCurrentReference();
    switch (form) {
    case 'c':
        replacement = valueToText(floatValue(item->totalCost));
        return true;
    case 'l':
        replacement = valueToText(item->level);
        return true;
    case 'o':
        if (!item->original.empty()) {
            replacement = item->original;
            return true;
        }
        [[fallthrough]];
    case 'n':
        replacement = option ? option->name : item->name;
        return true;
    default:  // 'v'
        if (!option)
            return noCurrentReference();
        return decodeOptionValue(item, option->kind, option->itemRef, option->value, &replacement, RunBufferBytes,
                                 nullptr, 0) != 0;
    }
}

// "$$": a parameter of the running subroutine, else a variable of the run's table.
bool scriptVariableReplacement(ScriptContext& context, const char* p, const char** end, std::string& replacement) {
    size_t length = nameLength(p);
    if (length > NameBytes - 1)
        return noCurrentReference();
    if (ScriptParameter* parameter = findParameter(std::string_view(p, length))) {
        replacement = valueToText(parameter->value);
        *end = p + length;
        return true;
    }
    replacement = substituteVariable(context.table, p, end, nullptr);
    return true;
}

// The replacement of the "$" form at p (p at the character after "$"); end is set after the form.
bool replacementOf(ScriptContext& context, const char* p, const char** end, std::string& replacement) {
    ScriptRunState& run = runState();
    *end = p + 1;
    switch (*p) {
    case '#':
        replacement = std::to_string(run.position.line);
        return true;
    case '$':
        return scriptVariableReplacement(context, p + 1, end, replacement);
    case '*':
        replacement = substituteVariable(context.source ? context.source->symbolTable : nullptr, p + 1, end,
                                         run.position.currentItem);
        return true;
    case '@':
        replacement = substituteVariable(context.destination ? context.destination->symbolTable : nullptr, p + 1, end,
                                         run.lastAdded);
        return true;
    case 'c': case 'l': case 'o': case 'n': case 'v':
        return itemReplacement(*p, replacement);
    default:
        replacement = std::string{p[-1], p[0]};
        return true;
    }
}

bool overflow() {
    scriptError(scriptmsg::ExpressionOverflow);
    return false;
}

// Phase 1: the "$" forms.
bool expandDollarForms(ScriptContext& context, const std::string& text, std::string& expansion) {
    const size_t limit = RunBufferBytes;
    expansion.clear();
    bool quoted = false;
    for (const char* p = text.c_str(); *p;) {
        if (*p != '$') {
            if (expansion.size() + 1 > limit - 1)
                return overflow();
            if (*p == '"')
                quoted = !quoted;
            expansion += *p++;
            continue;
        }
        if (p[1] == '\0') {
            scriptError(scriptmsg::MissingDollarCharacter);
            return false;
        }
        std::string replacement;
        const char* end = nullptr;
        if (!replacementOf(context, p + 1, &end, replacement))
            return false;
        p = end;
        if (!quoted) {
            if (expansion.size() + replacement.size() > limit - 1)
                return overflow();
            expansion += replacement;
            continue;
        }
        // Inside a quoted text a double quote of the value is written as two apostrophes.
        for (char c : replacement) {
            if (expansion.size() + (c == '"' ? 2 : 1) > limit - 2)
                return overflow();
            if (c == '"')
                expansion += "''";
            else
                expansion += c;
        }
    }
    return true;
}

// The function's arguments between "(" and the matching ")" on one line; false when they cannot be read.
bool readFunctionArguments(const char*& p, std::string& arguments) {
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != '(')
        return false;
    int depth = 0;
    arguments.clear();
    for (const char* q = p + 1;; ++q) {
        if (*q == '\0' || *q == '\r' || *q == '\n')
            return false;
        if (*q == ')' && depth == 0) {
            p = q + 1;
            return true;
        }
        depth += *q == '(' ? 1 : *q == ')' ? -1 : 0;
        if (arguments.size() + 1 > FunctionArgumentBytes - 1)
            return false;
        arguments += *q;
    }
}

bool followedByParenthesis(const char* p) {
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p == '(';
}

// Phase 2: the "$+" functions.
bool runDollarFunctions(ScriptContext& context, const std::string& expansion, std::string& out, size_t size) {
    out.clear();
    for (const char* p = expansion.c_str(); *p;) {
        if (p[0] != '$' || p[1] != '+') {
            if (out.size() + 1 > size - 1)
                return overflow();
            out += *p++;
            continue;
        }
        p += 2;
        size_t length = 0;
        while (isNameStart(p[length]))
            ++length;
        if (length == 0 || length > NameBytes - 1) {
            scriptError(scriptmsg::FunctionNameMissing);
            return false;
        }
        std::string name(p, length);
        p += length;
        std::string result;
        if (!followedByParenthesis(p)) {
            if (!dollarCanceled(name, result))
                return false;
        } else {
            std::string arguments;
            if (!readFunctionArguments(p, arguments)) {
                scriptError(scriptmsg::FunctionArguments, name.c_str());
                return false;
            }
            if (!runDollarFunction(context, name, arguments, result))
                return false;
        }
        if (out.size() + result.size() > size - 1)
            return overflow();
        out += result;
    }
    return true;
}

}  // namespace

bool substituteExpression(ScriptContext& context, std::string& text, size_t size) {
    if (text.find('$') == std::string::npos) {
        if (text.size() > size - 1)
            return overflow();
        return true;
    }
    std::string expansion;
    if (!expandDollarForms(context, text, expansion))
        return false;
    return runDollarFunctions(context, expansion, text, size);
}

std::string substituteVariable(SymbolTable* table, const char* p, const char** end, ListItem* item) {
    bool difference = false;
    bool bonusOnly = false;
    const char* start = p;
    if (*p == '~') {
        difference = true;
        ++p;
    } else if (*p == '&') {
        bonusOnly = true;
        ++p;
    }
    size_t length = nameLength(p);
    if (static_cast<size_t>(p - start) + length > NameBytes - 1)
        length = NameBytes - 1 - static_cast<size_t>(p - start);
    std::string name(p, length);
    *end = p + length;
    // "@" names: a filter built-in of the table's sheet first, then the item's "@" variable.
    if (!name.empty() && name[0] == '@' && table) {
        std::string builtin;
        if (getFilterBuiltin(table->sheet, std::string_view(name).substr(1), &builtin) == 1)
            return utf8CutBytes(builtin, ReplacementBytes - 1);
        TypedValue value;
        if (item && getItemVariable(item, std::string_view(name).substr(1), &value))
            return valueToText(value);
    }
    Symbol* symbol = table ? findSymbol(table, name) : nullptr;
    if (!symbol)
        return "0";
    float bonus = 0.0f;
    getVariableBonus(symbol, &bonus);
    if (bonusOnly)
        return valueToText(floatValue(bonus));
    TypedValue value;
    if (getVariableValue(symbol, &value) != 0)
        return "0";
    if ((value.type == TypeInteger && value.i == 0) || (value.type == TypeFloat && value.f == 0.0f))
        return valueToText(floatValue(bonus));
    if (difference && bonus != 0.0f)
        return valueToText(floatValue(static_cast<float>(valueToDouble(value)) - bonus));
    return valueToText(value);
}

}  // namespace scrivan
