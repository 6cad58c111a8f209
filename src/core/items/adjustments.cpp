// Adjustment texts and category bonuses.
#include "items/adjustments.h"

#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/expression.h"
#include "formula/symbol_access.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_symbols.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

// Turns adjustment texts such as "Str+2;Dex*2" into changes of symbol formulas and bonuses, and
// spreads category bonuses over the items of a list. applyAdjustments picks the part of the text
// to use, reads it entry by entry and hands each to scaleVariable, addToBonus or assignVariable by
// its operator; a "+" or "-" on a "list:category" name goes on to addCategoryBonus. Two kinds of
// state outlive a call: the scaling records that let a formula be restored, and the errors already
// shown while a report scope is open. Taking back undoes an earlier addition only with the same
// text and level.
constexpr size_t MaxCategoryNameChars = 31;  // the bonus record holds 32 bytes

int reportScopes = 0;
// Keyed by item address and text. An item that takes another's place gets its entries through
// passAdjustmentReports, or its errors would be shown again.
std::set<std::pair<const ListItem*, std::string>> shownErrors;

// The error of the item's adjustments, unless the open scope has shown it already.
void reportError(const ListItem* item, const std::string& text) {
    if (adjustmentErrorToShow(item, text))
        showMessage("%s", text.c_str());
}

// "Str+x" gives the name "Str", the operator "+" and the operand "x".
struct Entry {
    std::string name;
    char op = 0;
    std::string operand;
};

enum class EntryRead { Ok, End, Malformed, MissingQuote };

// Bytes from 0x80 up pass, so UTF-8 letters work without decoding; callers cast to unsigned char
// for that test. The ":" lets a "list:category" name stand without quotes.
bool isNameChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c >= 0x80;
}

size_t skipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    return pos;
}

// Reads the entry at pos; pos moves past its ";" (or to the end).
EntryRead readEntry(std::string_view text, size_t& pos, Entry& entry) {
    pos = skipBlanks(text, pos);
    if (pos >= text.size())
        return EntryRead::End;
    size_t start = pos;
    if (text[pos] == '"') {
        size_t close = text.find('"', pos + 1);
        if (close == std::string_view::npos)
            return EntryRead::MissingQuote;
        entry.name = std::string(text.substr(pos + 1, close - pos - 1));
        pos = close + 1;
    } else {
        while (pos < text.size() && isNameChar(static_cast<unsigned char>(text[pos])))
            ++pos;
        entry.name = std::string(text.substr(start, pos - start));
    }
    pos = skipBlanks(text, pos);
    // A name with nothing after it is malformed, but an operator with nothing after it is not:
    // "Str+" reads as Ok with an empty operand.
    if (pos >= text.size() || entry.name.empty())
        return EntryRead::Malformed;
    entry.op = text[pos++];
    if (entry.op != '*' && entry.op != '/' && entry.op != '+' && entry.op != '-' && entry.op != '=')
        return EntryRead::Malformed;
    // The operand ends at the first ";" or "!", even inside brackets or quotes.
    size_t end = text.find_first_of(";!", pos);
    if (end == std::string_view::npos)
        end = text.size();
    // Only the stored operand is cut to the limit. pos moves on by the uncut length, so the tail
    // of a long operand is not read as the next entry.
    entry.operand = utf8Cut(text.substr(pos, end - pos), MaxAdjustmentOperandChars);
    pos = end < text.size() ? end + 1 : end;
    return EntryRead::Ok;
}

// Writes the value as a literal, so that a formula built on it does not refer to the variable it
// is given to.
std::string valueFormulaText(const TypedValue& value) {
    if (value.type == TypeFloat)
        return formatDouble(value.f);
    if (value.type == TypeString)
        return "\"" + std::string(textOf(value)) + "\"";
    return formatInteger(valueToInt(value));
}

void cantDefine(const ListItem* item, const std::string& name) {
    reportError(item, formatText("Can't define variable %s", name.c_str()));
}

// A variable that "*" and "/" entries scale: the formula it had before the first of them, the
// formula the latest gave it, and how many stand. While they stand it holds a value times (or
// divided by) the operands; taking back the last one gives it its own formula again, so that it
// follows its inputs as before. A formula changed by anything else ends the record.
struct Scaling {
    std::string base;
    // Compared with the symbol's present formula at the next entry; a difference shows that
    // something else has set it.
    std::string applied;
    int standing = 0;
};
// Keyed by handle, not by pointer, so that the record of a freed symbol can be recognized:
// symbolOfHandle gives null for it.
std::unordered_map<SymbolHandle, Scaling> scalings;

// Records of freed symbols go once there are a few.
void forgetFreedScalings() {
    if (scalings.size() < 64)
        return;
    std::erase_if(scalings, [](const auto& entry) { return symbolOfHandle(entry.first) == nullptr; });
}

enum class Scale { Apply, TakeBack, AsWritten };

// "*" and "/": the variable becomes its present value times (or divided by) the operand. Taking
// back the last standing one (the entry inverted) restores its formula; a removal part written
// out is applied as written and ends the record.
void scaleVariable(const ListItem* item, SymbolTable* table, const Entry& entry, char op, Scale how) {
    Symbol* symbol = findItemSymbol(table, entry.name);
    // A missing variable starts at "1", so that scaling it by 3 gives 3.
    if (!symbol && !(symbol = defineItemSymbol(table, entry.name, "1"))) {
        cantDefine(item, entry.name);
        return;
    }
    SymbolHandle handle = symbolHandle(symbol);
    auto record = scalings.find(handle);
    // A stale record must go before the steps below use it. Without a record, taking back applies
    // the inverse to the present value and restores no formula.
    if (record != scalings.end() && (how == Scale::AsWritten || record->second.applied != symbolFormula(symbol))) {
        scalings.erase(record);
        record = scalings.end();
    }
    // Take formula "Con+2" with value 12. Applying "*2" sets "12*(2)", then "*3" sets "24*(3)",
    // with two standing. Taking back the 3 sets "72/(3)" and leaves one; taking back the 2 then
    // restores "Con+2".
    if (how == Scale::TakeBack && record != scalings.end() && record->second.standing == 1) {
        std::string base = record->second.base;
        scalings.erase(record);
        if (setSymbolFormula(table, symbol, base) != 0)
            cantDefine(item, entry.name);
        return;
    }
    if (how == Scale::Apply && record == scalings.end()) {
        // No record is held at this point, so the sweep cannot invalidate the iterator in use.
        forgetFreedScalings();
        std::string base(symbolFormula(symbol));
        // A symbol with a value but no formula gets that value as its base, so that there is
        // something to restore.
        if (base.empty())
            base = valueFormulaText(symbolValue(symbol));
        record = scalings.emplace(handle, Scaling{base, {}, 0}).first;
    }
    // The brackets keep the operand whole: 12 scaled by "2+1" is "12*(2+1)", which is 36, where
    // "12*2+1" would be 25.
    std::string formula = valueFormulaText(symbolValue(symbol)) + op + "(" + entry.operand + ")";
    if (setSymbolFormula(table, symbol, formula) != 0) {
        cantDefine(item, entry.name);
        return;
    }
    // Reached only when the formula was accepted, so a refused one does not change the count. A
    // removal part written out has no record left here.
    if (record != scalings.end()) {
        record->second.applied = formula;
        record->second.standing += how == Scale::Apply ? 1 : -1;
    }
}

// "+" and "-": the operand's value goes to the variable's bonus or a category bonus. False when the
// operand cannot be evaluated (reported).
bool addToBonus(FileInfo* sheet, ListItem* item, SymbolTable* table, const Entry& entry, bool negative) {
    TypedValue result = integerValue(0);
    if (evaluateForItem(table ? table : spareSymbolTable(), item, item, entry.operand, &result) != 0) {
        reportError(item, formatText("Error in adjustment expression (%s)", entry.operand.c_str()));
        return false;
    }
    float amount = static_cast<float>(negative ? -valueToDouble(result) : valueToDouble(result));
    // An existing variable comes first: a name with ":" is taken as a category bonus only when no
    // symbol bears it.
    if (Symbol* symbol = findItemSymbol(table, entry.name)) {
        setSymbolBonus(table, symbol, symbolBonus(symbol) + amount);
        return true;
    }
    if (entry.name.find(':') != std::string::npos) {
        addCategoryBonus(sheet, entry.name, amount, item, entry.name + entry.op + entry.operand);
        return true;
    }
    // The new variable starts at "0", so that the bonus alone makes up its value.
    Symbol* symbol = defineItemSymbol(table, entry.name, "0");
    if (!symbol)
        cantDefine(item, entry.name);
    else
        setSymbolBonus(table, symbol, amount);
    // A variable that cannot be defined is reported but still returns true, so that the entries
    // after it are applied.
    return true;
}

// Taking back "=" sets the variable to 0, as no earlier formula is remembered for it. A variable
// that does not exist is not created for this.
void assignVariable(const ListItem* item, SymbolTable* table, const Entry& entry, bool inverted) {
    Symbol* symbol = findItemSymbol(table, entry.name);
    if (inverted) {
        if (symbol && setSymbolValue(table, symbol, integerValue(0)) != 0)
            cantDefine(item, entry.name);
        return;
    }
    bool ok = symbol ? setSymbolFormula(table, symbol, entry.operand) == 0
                     : defineItemSymbol(table, entry.name, entry.operand) != nullptr;
    if (!ok)
        cantDefine(item, entry.name);
}

// The part of the text that applying or removing uses, and whether it is applied inverted.
std::string_view partToUse(std::string_view text, bool add, bool& inverted, std::string& removal) {
    // With "Str+2!Str-1", adding uses "Str+2" and removing uses "Str-1" as written. Without a "!",
    // removing uses the whole text inverted. The returned view may point into removal, so the
    // caller must keep that string while it reads the part.
    size_t bang = text.find('!');
    inverted = false;
    if (add)
        return bang == std::string_view::npos ? text : text.substr(0, bang);
    if (bang == std::string_view::npos) {
        inverted = true;
        return text;
    }
    removal = utf8Cut(text.substr(bang + 1), MaxAdjustmentPartChars);
    return removal;
}

// The variable name and the original name are tried before the category, so a bonus can be aimed
// at a single item as well as at a group.
bool itemMatchesCategory(const ListItem* item, std::string_view category) {
    if (equalsNoCase(item->variableName, category) || equalsNoCase(item->original, category))
        return true;
    return !item->category.empty() && itemInCategory(item, category);
}

}  // namespace

AdjustmentReportScope::AdjustmentReportScope() { ++reportScopes; }

AdjustmentReportScope::~AdjustmentReportScope() {
    // Scopes nest, and only the end of the outermost one forgets the errors shown.
    if (--reportScopes == 0)
        shownErrors.clear();
}

// Sets the open scopes and their errors aside until the destructor puts them back, so the command
// reports its own errors anew. The count starts at 1, not 0, so repeats within the command are
// still held back and an inner scope that ends does not clear the set.
AdjustmentReportCommand::AdjustmentReportCommand() : scopes_(reportScopes), shown_(std::move(shownErrors)) {
    reportScopes = 1;
    // A moved-from set is valid, but its content is unspecified, so it is emptied explicitly.
    shownErrors.clear();
}

AdjustmentReportCommand::~AdjustmentReportCommand() {
    reportScopes = scopes_;
    shownErrors = std::move(shown_);
}

// Asking also records: with a scope open, the first call for an item and text returns true and a
// repeat returns false. With none open, nothing is recorded.
bool adjustmentErrorToShow(const ListItem* item, const std::string& text) {
    return reportScopes == 0 || shownErrors.emplace(item, text).second;
}

void passAdjustmentReports(const ListItem* from, const ListItem* to) {
    // The set is ordered by item, then text, and the empty string sorts first, so this finds the
    // item's first error and the rest follow directly. The two items must differ, or the entries
    // would be erased instead of passed on.
    auto entry = shownErrors.lower_bound({from, std::string()});
    while (entry != shownErrors.end() && entry->first == from) {
        shownErrors.emplace(to, entry->second);
        entry = shownErrors.erase(entry);
    }
}

// Entries take effect in order. An unreadable entry, or a "+" or "-" operand that cannot be
// evaluated, ends the run, and what the entries before it changed stays in force.
void applyAdjustments(FileInfo* sheet, ListItem* item, bool add, std::string_view text, int32_t level) {
    if (text.empty())
        return;
    SymbolTable* table = sheet ? sheet->symbolTable : nullptr;
    bool inverted = false;
    std::string removal;
    std::string_view part = partToUse(text, add, inverted, removal);
    std::string levelText = formatInteger(level);
    size_t pos = 0;
    for (;;) {
        Entry entry;
        EntryRead read = readEntry(part, pos, entry);
        if (read == EntryRead::End)
            return;
        if (read == EntryRead::MissingQuote) {
            reportError(item, "Missing \" in adjustment");
            return;
        }
        if (read == EntryRead::Malformed) {
            reportError(item, formatText("Error in adjustment list (item: %s).", item ? item->name.c_str() : ""));
            return;
        }
        std::string op(1, entry.op);
        replaceTokenInString(op, "x", levelText);
        // The level goes in as a number: at level 3 the operand "x*2" becomes "3*2". After a
        // change of level, the old level must therefore be passed to take the effect back.
        replaceTokenInString(entry.operand, "x", levelText);
        switch (entry.op) {
        case '*': case '/': {
            char applied = inverted ? (entry.op == '*' ? '/' : '*') : entry.op;
            scaleVariable(item, table, entry, applied, add ? Scale::Apply : inverted ? Scale::TakeBack : Scale::AsWritten);
            break;
        }
        case '+': case '-':
            // The sign turns once for "-" and once for inverting: "+3" taken back gives -3, and
            // "-3" taken back gives +3.
            if (!addToBonus(sheet, item, table, entry, (entry.op == '-') != inverted))
                return;
            break;
        default:
            assignVariable(item, table, entry, inverted);
        }
        if (pos >= part.size())
            return;
    }
}

// The sum is kept on the list window, where applyCategoryBonuses can find it for a single item,
// and the items already in the list get the change at once.
void addCategoryBonus(FileInfo* sheet, std::string_view name, float amount, ListItem* item,
                      std::string_view adjustment) {
    size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
        showMessage("%s is bad category bonus", std::string(name).c_str());
        return;
    }
    // The first ":" divides the name and any later one stays in the category. Each part is cut to
    // what the record can hold, so the search and the stored name use the same text.
    std::string listName = utf8Cut(name.substr(0, colon), MaxCategoryNameChars);
    std::string category = utf8Cut(name.substr(colon + 1), MaxCategoryNameChars);
    ListWindow* list = sheet ? findList(sheet, listName) : nullptr;
    if (!list) {
        // Applying and taking back an item's effects come in pairs and an edit sets them again:
        // the item is reported the first time only.
        if (item && (item->flags2 & ItemBonusListReported))
            return;
        if (item) {
            item->flags2 |= ItemBonusListReported;
            showMessage("Non-existent list window name: %s\r\n\r\nItem: %s\r\nAdjustment: %s", listName.c_str(),
                        item->name.c_str(), std::string(adjustment).c_str());
        } else {
            showMessage("Non-existent list window name: %s", listName.c_str());
        }
        return;
    }
    CategoryBonus* bonus = findCategoryBonus(list, category);
    if (!bonus) {
        bonus = new CategoryBonus;
        bonus->category = category;
        bonus->next = list->categoryBonuses;
        list->categoryBonuses = bonus;
    }
    // A record whose sum returns to 0 stays in the chain; applyCategoryBonuses skips it.
    bonus->bonus += amount;
    // The items get the change, not the sum: with 2 standing and 3 added, the record holds 5 and
    // each matching item gains 3, as it already has the 2.
    applyBonusToItems(sheet, list->items, category, amount);
}

void applyBonusToItems(FileInfo* sheet, ListItem* chain, std::string_view category, float amount) {
    walkItemTree(chain, [&](ListItem* item) {
        if (!item->isSublist() && item->levelVariable)
            applyBonusToItem(sheet, item, category, amount);
        return ItemWalk::Continue;
    });
}

// True means that the item matches, even when it has no level variable and nothing was changed.
bool applyBonusToItem(FileInfo* sheet, ListItem* item, std::string_view category, float amount) {
    if (!itemMatchesCategory(item, category))
        return false;
    if (item->levelVariable) {
        SymbolTable* table = sheet ? sheet->symbolTable : nullptr;
        setSymbolBonus(table, item->levelVariable, symbolBonus(item->levelVariable) + amount);
    }
    return true;
}

// Gives one item the list's standing sums, or takes them back with the sign turned.
void applyCategoryBonuses(FileInfo* sheet, ListWindow* list, ListItem* item, bool add) {
    if (!list || !item)
        return;
    for (CategoryBonus* bonus = list->categoryBonuses; bonus; bonus = bonus->next)
        if (bonus->bonus != 0)
            applyBonusToItem(sheet, item, bonus->category.view(), add ? bonus->bonus : -bonus->bonus);
}

// Names are compared without case, so "magic" and "Magic" share one record. A null list gives
// null.
CategoryBonus* findCategoryBonus(ListWindow* list, std::string_view category) {
    for (CategoryBonus* bonus = list ? list->categoryBonuses : nullptr; bonus; bonus = bonus->next)
        if (equalsNoCase(bonus->category.view(), category))
            return bonus;
    return nullptr;
}

}  // namespace scrivan
