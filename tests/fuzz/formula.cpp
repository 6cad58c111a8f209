// Fuzz target: random texts compiled and run as formulas, variable formulas, procedure definitions and
// array definitions against a small table. Nothing may crash, hang or leak; every text either fails
// with an engine error or yields a value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/host.h"
#include "base/message_style.h"
#include "formula/expression.h"
#include "formula/interpreter.h"
#include "formula/symbol_table.h"
#include "formula/values.h"
#include "items/builtins_items.h"

namespace {

using namespace scrivan;

// Loops in procedure bodies run until the user interrupts them: here the "user" interrupts after a budget.
int pollsLeft = 0;
bool budgetSpent() { return --pollsLeft < 0; }

// Answers Yes to everything (so the interrupt below aborts) and shows nothing.
class QuietHost final : public Host {
public:
    int runMessageDialog(const MessageRequest&) override { return ResultYes; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    bool openWithDesktop(const std::string&) override { return false; }
    void setWaitCursor(bool) override {}
    FileChoice chooseFile(const FileDialogRequest&) override { return {}; }
    bool showHelp(const std::string&, const std::string&) override { return false; }
    bool cancelRequested() override { return budgetSpent(); }
};

void fillTable(SymbolTable& table) {
    defineVariable(&table, "Strength", "12");
    defineVariable(&table, "Dexterity bonus", "Strength / 3");
    defineVariable(&table, "name", "'Hero'");
    defineVariable(&table, "level", "Strength * 2 + 1");
    defineArray(&table, "costs[]", "1, 2.5, 'three', -4");
    defineArray(&table, "slots[3]", "7");
    defineProcedure(&table, "twice(x)", "x * 2");
    defineProcedure(&table, "pick(a, b, c)",
                    "{ local r; if (a > b) r := a; elseif (c) r := c; else r := b; endif return r; }");
    setVariableBonus(&table, findSymbol(&table, "level"), 1.5f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietHost host;
    static bool installed = [] {
        setHost(&host);
        installItemBuiltins();
        return true;
    }();
    (void)installed;
    if (size == 0)
        return 0;
    pollsLeft = 20000;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    SymbolTable table;
    fillTable(table);
    TypedValue result = integerValue(0);
    switch (data[0] % 5) {
    case 0:
    case 1:
        parseExp(&table, input, &result);
        break;
    case 2:
        // A formula given to a variable that others use, then changed and removed again.
        if (Symbol* strength = findSymbol(&table, "Strength")) {
            setVariableFormula(&table, strength, input);
            parseExp(&table, "level + twice(Strength)", &result);
            deleteSymbol(&table, strength);
        }
        break;
    case 3: {
        size_t split = input.find('\n');
        std::string_view header = input.substr(0, split);
        std::string_view body = split == std::string_view::npos ? std::string_view("0") : input.substr(split + 1);
        if (Symbol* procedure = defineProcedure(&table, header, body)) {
            parseExp(&table, std::string(procedure->name) + "(1, 'a', 2.5)", &result);
            deleteSymbol(&table, procedure);
        }
        break;
    }
    default: {
        size_t split = input.find('\n');
        std::string_view declaration = input.substr(0, split);
        std::string_view elements = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
        if (Symbol* array = defineArray(&table, declaration, elements)) {
            parseExp(&table, std::string(array->name) + "[2]", &result);
            deleteSymbol(&table, array);
        }
        break;
    }
    }
    getExpressionError();
    return 0;
}
