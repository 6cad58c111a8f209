// Fuzz target of option values: a value text decoded in every form, written back and stepped; a
// formula with its backquote and "@" references substituted and evaluated for an item whose options
// come from the input; the option strings and look-ups over those options. Input: a flag byte (bits
// 0-3 the option kind of the value, bit 4 parenthesise, bit 5 property references, bits 6-7 the
// step), then lines: the value text, the formula, and options "KNAME=VALUE" with optional fields
// after tabs (text, item reference, alias, display expression). K picks the option kind; a line that
// starts with ">" gives the option to the other item, one with "^" to the parent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/host.h"
#include "base/message_style.h"
#include "base/text.h"
#include "formula/interpreter.h"
#include "formula/values.h"
#include "items/builtins_items.h"
#include "items/option_strings.h"
#include "items/option_values.h"
#include "sheet/records.h"
#include "sheet/sheet_engine.h"

namespace {

using namespace scrivan;

constexpr size_t MaxInputBytes = 4096;
constexpr size_t MaxOptionLines = 16;
// Small enough that cutting is reached, large enough for every form.
constexpr size_t SmallRoom = 24;

constexpr int32_t Kinds[] = {OptionText, OptionAdj,     OptionExp,          OptionFrac,        OptionMult,
                             OptionAdd,  OptionPercent, OptionAuxCost,      OptionAdjDistLevel, OptionAdjDistCost};
constexpr size_t KindCount = sizeof Kinds / sizeof Kinds[0];
constexpr int Steps[] = {1, -1, 3, -4};

int pollsLeft = 0;
bool budgetSpent() { return --pollsLeft < 0; }

// Answers Yes, so the interrupt question of a long loop ends it, and shows nothing.
class SilentHost final : public Host {
public:
    int runMessageDialog(const MessageRequest&) override { return ResultYes; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    bool cancelRequested() override { return budgetSpent(); }
};

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (;;) {
        size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return lines;
        text.remove_prefix(end + 1);
    }
}

std::string_view nextField(std::string_view& rest) {
    size_t tab = rest.find('\t');
    std::string_view field = rest.substr(0, tab);
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
    return field;
}

void addOption(ListItem& item, std::string_view line) {
    auto* option = new ItemOption;
    // A digit picks the kind in the order of Kinds; any other byte picks one too.
    option->kind = Kinds[(static_cast<unsigned>(static_cast<unsigned char>(line[0])) - '0') % KindCount];
    line.remove_prefix(1);
    size_t equals = line.find('=');
    option->name = line.substr(0, equals);
    std::string_view rest = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
    option->value = nextField(rest);
    option->text = nextField(rest);
    option->itemRef = nextField(rest);
    option->alias = nextField(rest);
    option->displayExpression = nextField(rest);
    ItemOption** tail = &item.options;
    while (*tail)
        tail = &(*tail)->next;
    *tail = option;
}

// A sheet with a symbol table and one list: the item and the other item it can refer to by its
// variable name, under a parent whose options both inherit.
struct World {
    FileInfo sheet;
    ListWindow list;
    ListItem parent;
    ListItem item;
    ListItem other;

    World() {
        sheet.symbolTable = newSheetSymbolTable(&sheet);
        defineSheetVariable(sheet.symbolTable, "ST", "12");
        defineSheetVariable(sheet.symbolTable, "Rank", "ST / 4");
        defineSheetProcedure(sheet.symbolTable, "twice(x)", "x * 2");
        list.sheet = &sheet;
        list.items = &other;
        other.next = &item;
        parent.kind = ItemSublist;
        parent.flags = ItemInheritOpts;
        parent.name = "Gear";
        for (ListItem* one : {&item, &other}) {
            one->sheet = &sheet;
            one->list = &list;
            one->parent = &parent;
        }
        item.name = "Shield";
        item.variableName = "shield";
        item.category = "Armor;Gear";
        item.notes = "heavy";
        item.level = integerValue(4);
        item.cost = 2;
        item.totalCost = 3;
        other.name = "Longsword";
        other.variableName = "sword";
        other.totalCost = 7;
        other.level = integerValue(1);
    }
    ~World() {
        for (ListItem* one : {&parent, &item, &other})
            freeOptionList(one->options);
        freeSheetSymbolTable(sheet.symbolTable);
    }
};

bool fits(std::string_view text, size_t size) { return utf8Length(text) < size; }
// Room for the whole text, so that nothing is cut.
size_t roomFor(std::string_view text) { return text.size() + 1; }

void checkDecode(ListItem* item, int32_t kind, std::string_view text) {
    for (size_t size : {SmallRoom, OptionValueChars}) {
        std::string value, display;
        int selected = 0, count = 0;
        if (decodeOptionValue(item, kind, "sword", text, &value, size, &display, size, &selected, &count) &&
            (!fits(value, size) || !fits(display, size) || selected < 1 || count < 1))
            std::abort();
    }
}

// What the writers make reads back as what they were given.
void checkRoundTrips(std::string_view text) {
    if (std::optional<std::vector<ChoiceEntry>> entries = decodeChoiceEntries(text)) {
        int selected = 0;
        std::string value, display;
        if (decodeOptionValue(nullptr, OptionText, "", text, &value, roomFor(text), &display,
                              roomFor(text), &selected)) {
            std::optional<std::string> written = encodeChoiceValue(selected, *entries);
            if (!written)
                std::abort();
            std::optional<std::vector<ChoiceEntry>> again = decodeChoiceEntries(*written);
            std::string valueAgain, displayAgain;
            if (!again || again->size() != entries->size() ||
                !decodeOptionValue(nullptr, OptionText, "", *written, &valueAgain, roomFor(*written),
                                   &displayAgain, roomFor(*written)) ||
                valueAgain != value || displayAgain != display)
                std::abort();
            for (size_t i = 0; i < entries->size(); ++i)
                if ((*again)[i].label != (*entries)[i].label || (*again)[i].value != (*entries)[i].value)
                    std::abort();
        }
    }
    FillInFields fields = decodeFillInFields(text);
    std::optional<std::string> fillIn = encodeFillInValue(fields);
    if (!fillIn)
        std::abort();
    FillInFields back = decodeFillInFields(*fillIn);
    if (back.typed != fields.typed || back.value != fields.value || back.expression != fields.expression ||
        back.check != fields.check || back.message != fields.message)
        std::abort();
    for (bool on : {true, false}) {
        std::string switched = encodeSwitchValue(on, text);
        std::string value;
        if (isSwitchedOff(switched) == on ||
            !decodeOptionValue(nullptr, OptionText, "", switched, &value, roomFor(switched), nullptr, 0) ||
            (!text.empty() && value != text))
            std::abort();
    }
    if (std::optional<std::string> plain = encodePlainValue(text); plain && optionValueForm(*plain) != OptionValueForm::Plain)
        std::abort();
}

void checkStepping(int32_t kind, int step, std::string_view text) {
    std::optional<std::string> stepped = stepOptionValue(kind, step, text);
    if (stepped)
        stepOptionValue(kind, -step, *stepped);
    // A switch flips back.
    if (optionValueForm(text) == OptionValueForm::Switch && text.size() > 2 && (text[2] == '0' || text[2] == '1')) {
        std::optional<std::string> back = stepped ? stepOptionValue(kind, step, *stepped) : std::nullopt;
        if (!back || *back != text)
            std::abort();
    }
}

void checkSubstitution(World& w, std::string_view formula, bool parenthesise, bool properties) {
    for (size_t size : {SmallRoom, OptionValueChars}) {
        std::string text(formula);
        if (substituteOptionRefs(&w.item, text, size, &w.other, parenthesise, properties) && !fits(text, size))
            std::abort();
    }
    std::string text;
    TypedValue value;
    evalExpressionOption(&w.item, formula, &text, OptionValueChars, &value);
    std::string shown;
    evalItemRefOption(&w.item, "sword", formula, &text, OptionValueChars, &shown, OptionValueChars);
    itemPropertyValue(&w.item, formula, text);
}

void exerciseOptions(World& w, std::string_view name) {
    for (ListItem* owner : {&w.item, &w.other, &w.parent}) {
        for (ItemOption* option = owner->options; option; option = option->next) {
            std::string line;
            for (bool alias : {false, true})
                if (formatOptionText(owner, *option, option->value, line, SmallRoom, alias) && !fits(line, SmallRoom))
                    std::abort();
            std::string text;
            TypedValue value;
            getOptString(&w.sheet, owner, option, &text, OptStringChars, &value);
        }
    }
    std::string text;
    TypedValue value;
    for (bool exact : {false, true}) {
        getOptionByName(name, &w.sheet, &w.item, &text, OptStringChars, &value, exact);
        findOptionByName(&w.item, name, exact);
    }
    for (int position : {0, 2, 5})
        getOptionByIndex(name, position, &w.sheet, &w.item, &text, OptStringChars, &value);
    findItemOption(&w.item, name);
    countPrintableOptions(&w.item, &w.sheet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentHost host;
    static bool installed = [] {
        setHost(&host);
        installItemBuiltins();
        return true;
    }();
    (void)installed;
    if (size == 0 || size > MaxInputBytes)
        return 0;
    pollsLeft = 20000;
    uint8_t flags = data[0];
    std::vector<std::string_view> lines =
        splitLines(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    std::string_view value = lines[0];
    std::string_view formula = lines.size() > 1 ? lines[1] : std::string_view();

    World w;
    for (size_t i = 2; i < lines.size() && i < 2 + MaxOptionLines; ++i) {
        std::string_view line = lines[i];
        ListItem* owner = &w.item;
        if (!line.empty() && (line[0] == '>' || line[0] == '^')) {
            owner = line[0] == '>' ? &w.other : &w.parent;
            line.remove_prefix(1);
        }
        if (!line.empty())
            addOption(*owner, line);
    }

    int32_t kind = Kinds[(flags & 0x0F) % KindCount];
    optionValueForm(value);
    checkDecode(&w.item, kind, value);
    checkDecode(nullptr, kind, value);
    checkRoundTrips(value);
    checkStepping(kind, Steps[flags >> 6], value);
    checkSubstitution(w, formula, (flags & 0x10) != 0, (flags & 0x20) != 0);
    exerciseOptions(w, value);
    return 0;
}
