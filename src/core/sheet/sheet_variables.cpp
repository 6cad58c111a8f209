// Sheet variables recorded as the sheet's own definitions.
#include "sheet/sheet_variables.h"

#include <string_view>

#include "base/text.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "sheet/records.h"

namespace scrivan {
namespace {

// Turns a typed value into script text and records it in the sheet's linked list of definitions,
// updating the first match or appending a new entry. Names match up to the first bracket, so
// "hp[3]" meets "HP(x)". The caller learns from the result whether a text was stored.
std::string_view baseName(std::string_view name) { return name.substr(0, name.find_first_of("[(")); }

}  // namespace

std::string valueAsScriptText(const TypedValue& value) {
    if (value.type != TypeString)
        return valueToText(value);
    std::string text(textOf(value));
    bool doubleQuotes = text.find('"') != std::string::npos;
    bool apostrophes = text.find('\'') != std::string::npos;
    if (!doubleQuotes)
        return "\"" + text + "\"";
    if (!apostrophes)
        return "'" + text + "'";
    // Both kinds of quote occur, so the text itself changes: a"b'c is stored as "a'b'c".
    for (char& c : text)
        if (c == '"')
            c = '\'';
    return "\"" + text + "\"";
}

bool keepVariableDefinition(FileInfo& sheet, Symbol* symbol, const std::string& name, const TypedValue& value) {
    std::string text = valueAsScriptText(value);
    for (Definition* definition = sheet.definitions; definition; definition = definition->next) {
        if (!equalsNoCase(baseName(definition->name), baseName(name)))
            continue;
        definition->flags |= DefinitionScriptAdded;
        if (definition->text == text)
            return false;
        definition->text = text;
        return true;
    }
    auto* definition = new Definition;
    definition->kind = DefineVar;
    definition->flags = DefinitionScriptAdded;
    definition->name = name;
    definition->text = std::move(text);
    definition->symbol = symbol;
    // Starting from the address of the head pointer lets an empty list take the same path, and
    // appending keeps the order of the earlier definitions.
    Definition** tail = &sheet.definitions;
    while (*tail)
        tail = &(*tail)->next;
    *tail = definition;
    return true;
}

}  // namespace scrivan
