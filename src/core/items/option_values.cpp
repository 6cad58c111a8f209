// Decoding, writing and stepping option values; substituting option and property references;
// Expression options and option display lines; option lookups by name and in option-list trees.
#include "items/option_values.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/expression.h"
#include "formula/symbol_access.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_costs.h"
#include "items/item_fields.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

// The longest run firstNumber takes as one number. Digits beyond it are treated as text after the
// number and stay as they are.
constexpr size_t MaxStepNumberChars = 32;
// The ceiling for the number read after "?:"; it keeps the running value far from overflow and
// inside an int.
constexpr int MaxChoiceCount = 1000000;

// The Expression options being evaluated: one that is reached again refers to itself.
std::vector<const ItemOption*> expressionsBeingEvaluated;

// The evaluations of option texts under way, by item and text: one that is started again from
// inside itself (through properties, fields or item references) refers to itself.
struct ActiveEvaluation {
    // Compared by address, so two items with the same name do not block each other.
    const ListItem* item;
    std::string itemRef;
    std::string text;
};
// Used as a stack: entries are added and removed in nesting order, so the last one belongs to the
// innermost evaluation.
std::vector<ActiveEvaluation> activeEvaluations;

// Enters an evaluation; false (message shown) when the same one is already under way.
class EvaluationEntry {
public:
    // All three parts must match before an entry is refused. The same text for another item, or
    // another text for the same item, is a normal nested evaluation. The object has to live as
    // long as the evaluation it stands for, and the caller must test it before going on.
    EvaluationEntry(const ListItem* item, std::string_view itemRef, std::string_view text) {
        for (const ActiveEvaluation& active : activeEvaluations) {
            if (active.item == item && active.itemRef == itemRef && active.text == text) {
                showMessage("The option value %s of %s refers to itself", std::string(text).c_str(),
                            item ? item->name.c_str() : "");
                return;
            }
        }
        activeEvaluations.push_back({item, std::string(itemRef), std::string(text)});
        entered_ = true;
    }
    ~EvaluationEntry() {
        // A refused entry has pushed nothing; popping here would remove the record of an outer
        // evaluation that is still running.
        if (entered_)
            activeEvaluations.pop_back();
    }
    // A copy would pop the same record a second time.
    EvaluationEntry(const EvaluationEntry&) = delete;
    EvaluationEntry& operator=(const EvaluationEntry&) = delete;
    explicit operator bool() const { return entered_; }

private:
    bool entered_ = false;
};

std::string cut(std::string_view text, size_t size) { return copyBounded(text, size); }

// A null target means that the caller does not want this part.
void put(std::string* out, std::string_view text, size_t size) {
    if (out)
        *out = cut(text, size);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t skipBlanks(std::string_view text, size_t pos) {
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    return pos;
}

std::string itemLabel(const ListItem* item) { return item ? " (" + item->name + ")" : std::string(); }

bool inheritsFrom(const ListItem* item) { return item->parent && (item->parent->flags & ItemInheritOpts); }

// The chain of the list that holds the item (its own list or that of its nearest ancestor).
ListItem* listChainOf(const ListItem* item) {
    for (; item; item = item->parent)
        if (item->list)
            return item->list->items;
    return nullptr;
}

// ---- "?:" choices

struct ChoiceText {
    // The number after "?:", which is the position (from 1) of the chosen entry and not the number
    // of entries.
    int selected = 0;
    std::string_view entries;  // after the ";" that follows the count
};

// The count and the entries of a choice value; nothing after the message of a malformed count.
std::optional<ChoiceText> readChoiceText(const ListItem* item, std::string_view text) {
    // Starts behind the two form characters. "?:2;Low,1;High,5" gives selected 2 and entries
    // "Low,1;High,5"; blanks around the number are allowed.
    size_t pos = skipBlanks(text, 2);
    long long count = 0;
    size_t digits = pos;
    while (pos < text.size() && isDigit(text[pos])) {
        // Clamped at each digit, so a number of any length cannot overflow; a huge one simply ends
        // up past the last entry.
        count = std::min<long long>(count * 10 + (text[pos] - '0'), MaxChoiceCount);
        ++pos;
    }
    // Entries are numbered from 1, so 0 is refused along with a missing number.
    if (pos == digits || count == 0) {
        showMessage("Missing or bad count in ?: option%s", itemLabel(item).c_str());
        return std::nullopt;
    }
    pos = skipBlanks(text, pos);
    if (pos >= text.size() || text[pos] != ';') {
        showMessage("Missing ';' after number in ?: option");
        return std::nullopt;
    }
    return ChoiceText{static_cast<int>(count), text.substr(pos + 1)};
}

// The entry at index (from 1), or nothing when there are fewer.
std::optional<std::string_view> choiceEntry(std::string_view entries, int index) {
    // For index 2 in "Low,1;High,5" the semicolon at 5 moves the start to 6 and the entry is
    // "High,5". An empty entry between two semicolons counts and is returned as empty text, which
    // differs from nothing.
    size_t start = 0;
    for (int i = 1; i < index; ++i) {
        size_t semicolon = entries.find(';', start);
        if (semicolon == std::string_view::npos)
            return std::nullopt;
        start = semicolon + 1;
    }
    std::string_view entry = entries.substr(start);
    return entry.substr(0, entry.find(';'));
}

// An entry's display and value.
std::pair<std::string_view, std::string_view> splitChoiceEntry(std::string_view entry) {
    entry = entry.substr(skipBlanks(entry, 0));
    // The last comma splits the entry, so a display may hold commas: "Big, red,5" shows "Big, red"
    // and has the value "5". Without a comma the entry serves as both. encodeChoiceValue relies on
    // this when it refuses commas in values but not in labels.
    size_t comma = entry.rfind(',');
    if (comma == std::string_view::npos)
        return {entry, entry};
    std::string_view value = entry.substr(comma + 1);
    return {entry.substr(0, comma), value.substr(skipBlanks(value, 0))};
}

// ---- property table

bool modifierProperty(ListItem& item, double ModifierSums::*field, std::string& out) {
    // The whole set of sums is worked out for each property read; the member pointer then picks
    // the one wanted. A failed sum leaves out unchanged and is passed on as false.
    ModifierSums sums;
    if (!sumOptionModifiers(&item, &sums))
        return false;
    out = formatNumber(static_cast<float>(sums.*field));
    return true;
}

int directChildren(const ListItem& item) {
    int count = 0;
    for (const ListItem* child = item.children; child; child = child->next)
        ++count;
    return count;
}

// A name as written between "@" signs and the function that reads it. A read that returns false
// makes itemPropertyValue return 0, which stops the substitution that asked for it.
struct Property {
    std::string_view name;
    std::function<bool(ListItem&, std::string&)> read;
};

// Sorted by name without case.
const Property Properties[] = {
    {"a", [](ListItem& i, std::string& o) { return modifierProperty(i, &ModifierSums::additions, o); }},
    {"ao", [](ListItem& i, std::string& o) { return modifierProperty(i, &ModifierSums::positiveAdditions, o); }},
    {"bc", [](ListItem& i, std::string& o) { return o = formatNumber(i.cost), true; }},
    {"bod", [](ListItem& i, std::string& o) { return o = (i.flags2 & ItemDefBased) ? "1" : "0", true; }},
    {"c", [](ListItem& i, std::string& o) { return o = formatNumber(i.totalCost), true; }},
    {"cat", [](ListItem& i, std::string& o) { return o = i.category, true; }},
    {"d", [](ListItem& i, std::string& o) { return o = i.defaultText.empty() ? "0" : i.defaultText, true; }},
    {"exc", [](ListItem& i, std::string& o) { return o = (i.flags & ItemNotInTotal) ? "1" : "0", true; }},
    {"fd", [](ListItem& i, std::string& o) { return modifierProperty(i, &ModifierSums::negativeFractions, o); }},
    {"fm", [](ListItem& i, std::string& o) { return modifierProperty(i, &ModifierSums::positiveFractions, o); }},
    {"m", [](ListItem& i, std::string& o) { return modifierProperty(i, &ModifierSums::multiplier, o); }},
    {"mo", [](ListItem& i, std::string& o) { return modifierProperty(i, &ModifierSums::multipliersProduct, o); }},
    {"name", [](ListItem& i, std::string& o) { return o = i.name, true; }},
    {"nc", [](ListItem& i, std::string& o) { return o = formatInteger(directChildren(i)), true; }},
    {"p", [](ListItem& i, std::string& o) { return modifierProperty(i, &ModifierSums::percentages, o); }},
    {"so", [](ListItem& i, std::string& o) { return modifierProperty(i, &ModifierSums::negativeAdditions, o); }},
    {"v",
     [](ListItem& i, std::string& o) { return o = formatNumber(static_cast<float>(valueToDouble(i.level))), true; }},
};

// The binary search depends on the order of Properties under compareNoCaseText; an entry added out
// of order can make lookups miss. lower_bound gives the first name not below the wanted one, so
// equality has to be tested too: "b" lands on "bc" and is rejected.
const Property* findProperty(std::string_view name) {
    auto found = std::lower_bound(std::begin(Properties), std::end(Properties), name,
                                  [](const Property& p, std::string_view n) { return compareNoCaseText(p.name, n) < 0; });
    return found != std::end(Properties) && equalsNoCase(found->name, name) ? found : nullptr;
}

// ---- "?!" expressions

// The expression with "@name@" properties of the referenced item put in (see evalItemRefOption), whole.
std::string itemRefExpression(ListItem* referenced, std::string_view expression) {
    // Copies the text between references and puts a value in for each "@name@". With no referenced
    // item, "@bc@+1" becomes "0+1", so the formula can still be evaluated. Inserted values are not
    // searched for further references.
    std::string out;
    size_t pos = 0;
    while (pos < expression.size()) {
        size_t at = expression.find('@', pos);
        if (at == std::string_view::npos) {
            out.append(expression.substr(pos));
            break;
        }
        out.append(expression.substr(pos, at - pos));
        size_t close = expression.find('@', at + 1);
        std::string_view name = close == std::string_view::npos ? std::string_view() : expression.substr(at + 1, close - at - 1);
        // A name without its closing "@", or one longer than MaxItemRefPropertyChars, puts in "0"
        // and ends the expression there.
        if (close == std::string_view::npos || utf8Length(name) > MaxItemRefPropertyChars) {
            out += "0";
            break;
        }
        std::string value = "0";
        if (referenced && !itemPropertyValue(referenced, name, value, NoLimit))
            break;
        out += value;
        pos = close + 1;
    }
    return out;
}

// ---- backquote references

struct RefContext {
    // The item whose options a plain reference names. Values are also decoded and evaluated for
    // this item when the option was found on the other one.
    ListItem* item;
    // Searched for references that carry "!". substituteAll sets it to item when the caller gives
    // no other, so such references still resolve.
    ListItem* other;
    bool parenthesise;
};

// The characters a pass has built, against the room it has.
struct PassRoom {
    // The room is measured in characters, not bytes, and one character of it stays unused: with
    // size 10 a text of 9 characters fits and one of 10 does not.
    size_t size;
    size_t used = 0;
    // Stays set once it is true. The passes reset used but not this flag, so outgrown can tell an
    // overflow from a failed reference.
    bool exceeded = false;
    // False, noting it, once the text would no longer fit.
    bool add(std::string_view piece) {
        used += utf8Length(piece);
        exceeded = exceeded || used >= size;
        return !exceeded;
    }
};

// One parsed reference. useOther comes from "!", bare from "~"; a bare reference goes in without
// parentheses whatever its value.
struct OptionRef {
    bool useOther = false;
    bool bare = false;
    std::string name;
    size_t end = 0;  // after the closing backquote
};

// Reads the marks in a fixed order, "!" and then "~": "`!~Reach`" sets both flags and names
// "Reach", while in "`~!Reach`" the "!" is part of the name. Without a closing backquote there is
// no reference, and backquotePass then fails.
std::optional<OptionRef> readOptionRef(std::string_view text, size_t tick) {
    OptionRef ref;
    size_t pos = tick + 1;
    if (pos < text.size() && text[pos] == '!')
        ref.useOther = true, ++pos;
    if (pos < text.size() && text[pos] == '~')
        ref.bare = true, ++pos;
    size_t close = text.find('`', pos);
    if (close == std::string_view::npos)
        return std::nullopt;
    ref.name = utf8Cut(text.substr(pos, close - pos), MaxOptionRefNameChars);
    // Taken from the closing backquote and not from the name's length, so the scan resumes
    // correctly after a name that was cut.
    ref.end = close + 1;
    return ref;
}

// A value is compound when it holds anything but letters, digits, "_" and blanks.
bool isCompound(std::string_view value) {
    // "Long Sword" and "12" are plain; "2+3", "-2" and "1.5" are compound because of their signs
    // or point. Decoding whole characters lets letters beyond ASCII count as plain.
    for (size_t pos = 0; pos < value.size();) {
        Utf8Char c = decodeUtf8(value, pos);
        bool plain = c.code == '_' || c.code == ' ' || (c.code >= '0' && c.code <= '9') ||
                     (c.code < 0x80 ? std::isalpha(static_cast<int>(c.code)) != 0 : isLetterCode(c.code));
        if (!plain)
            return true;
        pos += c.length;
    }
    return false;
}

void reportSelfReference(const ListItem* item, const ItemOption& option) {
    showMessage("Option %s of %s refers to itself", option.name.c_str(), item ? item->name.c_str() : "");
}

// Marks an Expression option as being evaluated for the life of the scope, so the mark goes away
// on each way out, including an exception.
struct ExpressionScope {
    explicit ExpressionScope(const ItemOption* option) { expressionsBeingEvaluated.push_back(option); }
    ~ExpressionScope() { expressionsBeingEvaluated.pop_back(); }
};

bool expressionOptionText(const RefContext& c, const ItemOption& option, std::string& out) {
    // Compares the options by address. An Expression option that reaches itself through references
    // would otherwise evaluate without end.
    if (std::find(expressionsBeingEvaluated.begin(), expressionsBeingEvaluated.end(), &option) !=
        expressionsBeingEvaluated.end()) {
        reportSelfReference(c.item, option);
        return false;
    }
    ExpressionScope scope(&option);
    return evalExpressionOption(c.item, option.value, &out, NoLimit, nullptr) != 0;
}

// The option a reference names, or null.
ItemOption* referencedOption(const RefContext& c, const OptionRef& ref) {
    return findItemOption(ref.useOther ? c.other : c.item, ref.name);
}

bool referenceText(const RefContext& c, const OptionRef& ref, std::string& out) {
    ItemOption* option = referencedOption(c, ref);
    // A missing or switched-off option counts as 0 and not as a failure, so the surrounding
    // formula stays complete.
    if (!option || isSwitchedOff(option->value)) {
        out = "0";
        return true;
    }
    if (option->kind == OptionExp)
        return expressionOptionText(c, *option, out);
    std::string value;
    // Decoding gives the value part without resolving backquotes in it. Those go into the text as
    // they are, and the next pass of substituteAll replaces them.
    if (!decodeOptionValue(c.item, option->kind, option->itemRef, option->value, &value, NoLimit, nullptr, 0))
        return false;
    // A fraction or multiplier goes in as the number the cost engine reads ("1 1/2" as 1.5).
    if (std::optional<TypedValue> number = modifierNumber(option->kind, value)) {
        out = number->type == TypeFloat ? formatNumber(number->f) : formatInteger(number->i);
        return true;
    }
    // Parentheses keep the value together: "2+3" put into "`Bonus`*2" gives "(2+3)*2", where plain
    // insertion would multiply only the 3.
    out = !ref.bare && c.parenthesise && isCompound(value) ? "(" + value + ")" : value;
    return true;
}

// One pass over the text; false when a reference fails or the result does not fit.
bool backquotePass(const RefContext& c, const std::string& text, PassRoom& room, std::string& out, int& replaced) {
    // Replaces one level of references: inserted text is not scanned again in this pass. out is
    // rebuilt from empty, while replaced is only added to, so the caller must set it to 0
    // beforehand.
    out.clear();
    room.used = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t tick = text.find('`', pos);
        // With no backquote left, tick is npos and substr takes the rest of the text.
        std::string_view front = std::string_view(text).substr(pos, tick == std::string::npos ? tick : tick - pos);
        if (!room.add(front))
            return false;
        out += front;
        if (tick == std::string::npos)
            break;
        std::optional<OptionRef> ref = readOptionRef(text, tick);
        std::string inserted;
        // The order matters: the reference must be well formed before it is resolved, and the
        // value must fit before it is added. Each of the three failures ends the pass.
        if (!ref || !referenceText(c, *ref, inserted) || !room.add(inserted))
            return false;
        out += inserted;
        ++replaced;
        pos = ref->end;
    }
    // The loop does not run for an empty text; this call still tests the room, so a size of 0
    // fails.
    return room.add("");
}

// The options a text refers to, in order of their references.
std::vector<ItemOption*> referencesOf(const RefContext& c, std::string_view text) {
    std::vector<ItemOption*> found;
    for (size_t tick = text.find('`'); tick != std::string_view::npos;) {
        std::optional<OptionRef> ref = readOptionRef(text, tick);
        if (!ref)
            break;
        if (ItemOption* option = referencedOption(c, *ref))
            if (!isSwitchedOff(option->value) && option->kind != OptionExp)
                found.push_back(option);
        tick = text.find('`', ref->end);
    }
    return found;
}

// The first option met again while following references from the text, depth first.
const ItemOption* findReferenceCycle(const RefContext& c, std::string_view text) {
    // path holds the options on the branch being followed, finished those already explored without
    // meeting a cycle. If A's value names B and B's value names A, path is A, B when A turns up
    // again, and A is returned.
    std::vector<const ItemOption*> path;
    std::set<const ItemOption*> finished;
    std::function<const ItemOption*(std::string_view)> visit = [&](std::string_view from) -> const ItemOption* {
        for (ItemOption* option : referencesOf(c, from)) {
            // Only an option on the current branch closes a cycle. Two options that both refer to
            // a third are no cycle, which is why finished is kept apart and merely skipped.
            if (std::find(path.begin(), path.end(), option) != path.end())
                return option;
            if (finished.count(option))
                continue;
            std::string value;
            if (!decodeOptionValue(c.item, option->kind, option->itemRef, option->value, &value, NoLimit, nullptr, 0))
                continue;
            path.push_back(option);
            if (const ItemOption* cycle = visit(value))
                return cycle;
            path.pop_back();
            finished.insert(option);
        }
        return nullptr;
    };
    return visit(text);
}

// Counts the item's options and those of the ancestors it inherits from, the same chain that
// findItemOption searches. substituteAll builds its pass limit from this.
size_t optionsReachable(const ListItem* item) {
    size_t count = 0;
    for (; item; item = inheritsFrom(item) ? item->parent : nullptr)
        for (const ItemOption* option = item->options; option; option = option->next)
            ++count;
    return count;
}

// The "@" property references outside quoted strings; false when one fails or the text overflows.
bool propertyPass(const RefContext& c, const std::string& text, PassRoom& room, std::string& out) {
    out.clear();
    for (size_t pos = 0; pos < text.size();) {
        char ch = text[pos];
        // Quoted strings are copied whole, quotes included, so an "@" inside one stays text. A
        // quote that is not closed fails the pass.
        if (ch == '"' || ch == '\'') {
            size_t close = text.find(ch, pos + 1);
            if (close == std::string::npos)
                return false;
            out.append(text, pos, close + 1 - pos);
            pos = close + 1;
            continue;
        }
        if (ch != '@') {
            out += ch;
            ++pos;
            continue;
        }
        size_t start = pos + 1;
        // "@!name@" reads the property from the other item, in line with the "!" of backquote
        // references.
        bool useOther = start < text.size() && text[start] == '!';
        if (useOther)
            ++start;
        size_t close = text.find('@', start);
        if (close == std::string::npos)
            return false;
        std::string_view name = std::string_view(text).substr(start, close - start);
        std::string value = "0";
        // An overlong name is refused before the lookup. Unlike a missing option, an unknown
        // property is a failure and not 0.
        if (utf8Length(name) > MaxPropertyNameChars ||
            !itemPropertyValue(useOther ? c.other : c.item, name, value, NoLimit))
            return false;
        out += value;
        pos = close + 1;
    }
    // The room is checked once, on the finished text, so used starts again from 0 here.
    room.used = 0;
    return room.add(out);
}

// ---- display lines

std::string optionLabel(const ItemOption& option, bool useAlias) {
    // An empty alias falls back to the name. A qualifier follows in parentheses, so name "Skill"
    // with qualifier "Sword" gives "Skill (Sword)".
    std::string label = useAlias && !option.alias.empty() ? option.alias : option.name;
    return option.qualifier.empty() ? label : label + " (" + option.qualifier + ")";
}

std::string fileNameOf(std::string_view path) {
    // Accepts both kinds of slash; a path with neither is returned whole.
    size_t cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

using DisplayWords = std::initializer_list<std::pair<const char*, std::string>>;

// A formula that gives the text as it stands: one quoted string in the quote the text lacks, or, for
// a text that holds both quotes, strings joined with concat.
std::string textLiteral(std::string_view text) {
    // Splits the text so that no piece holds both kinds of quote, since a quoted string here has
    // no way to escape its own. The text a'b"c is cut before the double quote into a'b and "c,
    // giving concat("a'b", '"c').
    std::vector<std::string> pieces;
    std::string piece;
    bool single = false, dual = false;
    for (char c : text) {
        if ((c == '\'' && dual) || (c == '"' && single)) {
            pieces.push_back(std::move(piece));
            piece.clear();
            single = dual = false;
        }
        single = single || c == '\'';
        dual = dual || c == '"';
        piece += c;
    }
    pieces.push_back(std::move(piece));
    auto quoted = [](const std::string& part) {
        // A piece lacks at least one of the quotes, so one of the two can enclose it.
        char quote = part.find('"') == std::string::npos ? '"' : '\'';
        return quote + part + quote;
    };
    // Built from the last piece backwards, which nests the calls with two arguments each:
    // concat(a, concat(b, c)).
    std::string formula = quoted(pieces.back());
    for (size_t i = pieces.size() - 1; i-- > 0;)
        formula = "concat(" + quoted(pieces[i]) + ", " + formula + ")";
    return formula;
}

// Every whole word of the text that is one of the words, replaced in one pass (what goes in is not
// looked at again), by the word's value as `put` gives it.
std::string replaceWords(std::string_view text, DisplayWords words,
                         const std::function<std::string(const std::string&)>& put) {
    std::string out;
    for (size_t pos = 0;;) {
        // Looks for the nearest match among the words from pos on; on equal positions the earlier
        // word in the list wins, because the comparison is strict.
        size_t found = std::string_view::npos, length = 0;
        const std::string* value = nullptr;
        for (const auto& [word, replacement] : words) {
            size_t wordLength = 0;
            size_t at = findWholeWordFrom(text, pos, word, &wordLength);
            if (at < found) {
                found = at;
                length = wordLength;
                value = &replacement;
            }
        }
        if (!value) {
            out.append(text.substr(pos));
            return out;
        }
        out.append(text.substr(pos, found - pos));
        out += put(*value);
        // Continues after the word in the source text, so a label that itself contains "o" is not
        // changed by the value for "o".
        pos = found + length;
    }
}

// The display expression with its words put in as texts: outside quotes each as a string of its own,
// inside a quoted string as part of it (the string quoted again when a value brings its quote in).
// Then evaluated; nothing when that fails.
std::optional<std::string> displayExpressionText(ListItem* item, const ItemOption& option, DisplayWords words) {
    // With label "Reach" and value "2", the expression l + o becomes "Reach" + "2", each word a
    // quoted string. Inside quotes, 'l is o' becomes "Reach is 2". Quoting keeps the values from
    // being read as names or formulas.
    std::string_view expression = option.displayExpression;
    std::string text;
    for (size_t pos = 0; pos < expression.size();) {
        size_t quote = expression.find_first_of("'\"", pos);
        text += replaceWords(expression.substr(pos, quote - pos), words, textLiteral);
        if (quote == std::string_view::npos)
            break;
        size_t close = expression.find(expression[quote], quote + 1);
        if (close == std::string_view::npos) {
            text.append(expression.substr(quote));  // left for the evaluation to report
            break;
        }
        std::string inside = replaceWords(expression.substr(quote + 1, close - quote - 1), words,
                                          [](const std::string& value) { return value; });
        text += textLiteral(inside);
        pos = close + 1;
    }
    std::string line;
    if (!evalExpressionOption(item, text, &line, NoLimit, nullptr))
        return std::nullopt;
    return line;
}

std::optional<std::string> valueOptionLine(ListItem* item, const ItemOption& option, std::string_view valueText,
                                           const std::string& label) {
    // A text option with this edit dialog setting shows just the last part of its value as a path:
    // "art/shield.png" gives "shield.png". The test comes before decoding, so the raw text is
    // used.
    if (option.kind == OptionText && bitField(static_cast<uint32_t>(option.flags), OptionEditDialogShift, 3) == 1 &&
        !valueText.empty())
        return label + ": " + fileNameOf(valueText);
    std::string value;
    std::string display;
    // A value that cannot be decoded still gets a line, with its raw text after the label.
    if (!decodeOptionValue(item, option.kind, option.itemRef, valueText, &value, NoLimit, &display, NoLimit))
        return valueText.empty() ? label : label + ": " + std::string(valueText);
    // The words a display expression can use here: "l" the label, "o" the decoded value, "t" the
    // display part, and "q" the qualifier, or the label when there is none.
    if (!option.displayExpression.empty()) {
        std::string raw = value;
        return displayExpressionText(item, option,
                                     {{"l", label}, {"o", raw}, {"t", display},
                                      {"q", option.qualifier.empty() ? label : option.qualifier}});
    }
    if (!display.empty() && display != value)
        return label + ": " + display + ", " + value;
    return value.empty() ? label : label + ": " + value;
}

std::optional<std::string> expressionOptionLine(ListItem* item, const ItemOption& option, std::string_view valueText,
                                                const std::string& label) {
    std::string result;
    // A failed evaluation is shown inside the line and counts as a line, so formatOptionText
    // succeeds. A failing display expression below gives nothing and makes it return 0.
    if (!evalExpressionOption(item, valueText, &result, NoLimit, nullptr))
        return label + ": (Error!)";
    if (!option.displayExpression.empty())
        return displayExpressionText(item, option, {{"l", label}, {"o", result}, {"t", result}});
    return label + ": " + result;
}

std::optional<std::string> auxCostOptionLine(ListItem* item, const ItemOption& option, std::string_view valueText,
                                             const std::string& label) {
    std::string formula = option.text;  // grows with what is put in
    // The option's text is the cost formula and "x" stands for the value as typed, which is not
    // decoded first. Text "x*3" with value "4" evaluates 4*3 and the line ends in "4 (cost 12)".
    replaceTokenInString(formula, "x", valueText);
    TypedValue result;
    if (evaluateItemText(item, nullptr, formula, &result) != 0) {
        reportExpressionError(formula);
        return std::nullopt;
    }
    return label + ": " + std::string(valueText) + " (cost " + valueToText(result) + ")";
}

// ---- stepping

struct FoundNumber {
    // The byte range of the number in the searched text, its minus sign included.
    size_t start = 0;
    size_t end = 0;
    // The byte just before the number, or a null character at the start of the text;
    // stepOptionValue uses it to see a leading "+".
    char before = 0;
};

// Finds the first digit or fraction character, or a minus directly followed by one; another minus
// is ordinary text. In "Range -3 yards" the number starts at 6 and ends at 8.
std::optional<FoundNumber> firstNumber(std::string_view text, int32_t kind) {
    size_t pos = 0;
    for (; pos < text.size(); pos = nextCharBoundary(text, pos)) {
        if (isDigit(text[pos]) || fractionCharAt(text, pos))
            break;
        if (text[pos] == '-' && pos + 1 < text.size() && (isDigit(text[pos + 1]) || fractionCharAt(text, pos + 1)))
            break;
    }
    if (pos >= text.size())
        return std::nullopt;
    FoundNumber number{pos, pos, pos > 0 ? text[pos - 1] : '\0'};
    // Steps over the sign first, because the loop below would stop at it and give an empty range.
    size_t end = pos + (text[pos] == '-' ? 1 : 0);
    while (end < text.size() && utf8Length(text.substr(pos, end - pos)) < MaxStepNumberChars) {
        if (size_t length = fractionCharAt(text, end))
            end += length;
        else if (isDigit(text[end]) || text[end] == '.' || (kind == OptionFrac && text[end] == '/'))
            ++end;
        else
            break;
    }
    number.end = end;
    return number;
}

// Flips the state whatever the direction of the step: "?+0;5" becomes "?+1;5" and the text after
// the state is kept.
std::string stepSwitch(std::string_view text) {
    std::string out(text);
    if (out.size() > 2)
        out[2] = out[2] == '0' ? '1' : '0';
    return out;
}

std::optional<std::string> stepFillIn(std::string_view text, int step, int32_t whole) {
    FillInFields fields = decodeFillInFields(text);
    // A field with an expression or a check is refused, because its value cannot be set by
    // changing the typed number alone.
    if (!fields.expression.empty() || !fields.check.empty()) {
        showMessage("Can't change value: %s", std::string(text).c_str());
        return std::nullopt;
    }
    fields.typed = formatInteger(static_cast<long long>(whole) + step);
    fields.value = fields.typed;
    return encodeFillInValue(fields);
}

}  // namespace

// ---- forms

OptionValueForm optionValueForm(std::string_view value) {
    // The form is told by the first two characters. A lone "?" or a "?" followed by another
    // character is a plain value.
    if (value.size() < 2 || value[0] != '?')
        return OptionValueForm::Plain;
    switch (value[1]) {
    case ':': return OptionValueForm::Choice;
    case '+': return OptionValueForm::Switch;
    case '?': return OptionValueForm::FillIn;
    case '!': return OptionValueForm::ItemReference;
    case '@': return OptionValueForm::EvaluatedOnce;
    default: return OptionValueForm::Plain;
    }
}

// Tests only the prefix, so it holds whether or not a value follows the state. Nothing but a "?+"
// form can be off.
bool isSwitchedOff(std::string_view value) { return value.starts_with("?+0"); }

int decodeOptionValue(ListItem* item, int32_t /*kind*/, std::string_view itemRef, std::string_view text,
                      std::string* value, size_t valueSize, std::string* display, size_t displaySize, int* selected,
                      int* count) {
    int chosen = 1;
    int choices = 1;
    // Both views point into text and start as the whole of it, which is the answer for forms
    // without parts. Copies are made only by the put calls at the end, so a malformed choice or
    // switch leaves the caller's strings unchanged.
    std::string_view shownValue = text;
    std::string_view shownDisplay = text;
    switch (optionValueForm(text)) {
    case OptionValueForm::Choice: {
        std::optional<ChoiceText> choice = readChoiceText(item, text);
        if (!choice)
            return 0;
        std::optional<std::string_view> entry = choiceEntry(choice->entries, choice->selected);
        if (!entry) {
            showMessage("Not enough parameters for ?: option%s", itemLabel(item).c_str());
            return 0;
        }
        std::tie(shownDisplay, shownValue) = splitChoiceEntry(*entry);
        chosen = choice->selected;
        // One semicolon stands before each entry, so their number is the number of entries:
        // "?:2;Low,1;High,5" has 2.
        choices = static_cast<int>(std::count(text.begin(), text.end(), ';'));
        break;
    }
    case OptionValueForm::Switch: {
        size_t semicolon = text.find(';');
        if (semicolon == std::string_view::npos) {
            showMessage("Missing parameter for ?+ option.");
            return 0;
        }
        // The value runs to the end of the text, later semicolons included. If it is empty the
        // state itself is the value, so "?+1;" gives "1" and "?+0;" gives "0". text[2] exists
        // because the semicolon found is at index 2 or later.
        shownValue = text.substr(semicolon + 1);
        if (shownValue.empty())
            shownValue = text[2] == '0' ? "0" : "1";
        shownDisplay = shownValue;
        break;
    }
    case OptionValueForm::FillIn: {
        std::string_view rest = text.substr(2);
        size_t semicolon = rest.find(';');
        shownDisplay = rest.substr(0, semicolon);
        shownValue = shownDisplay;
        if (semicolon != std::string_view::npos) {
            std::string_view second = rest.substr(semicolon + 1);
            second = second.substr(0, second.find(';'));
            if (!second.empty())
                shownValue = second;
        }
        break;
    }
    case OptionValueForm::ItemReference:
        if (selected)
            *selected = 1;
        if (count)
            *count = 1;
        // The expression after "?!" fills the outputs itself, so this case returns directly; the
        // reference counts as a single choice.
        return evalItemRefOption(item, itemRef, text.substr(2), value, valueSize, display, displaySize);
    // Plain and "?@" values go out unchanged, the "?@" prefix included.
    default:
        break;
    }
    put(value, shownValue, valueSize);
    put(display, shownDisplay, displaySize);
    if (selected)
        *selected = chosen;
    if (count)
        *count = choices;
    return 1;
}

int evalItemRefOption(ListItem* item, std::string_view itemRef, std::string_view expression, std::string* value,
                      size_t valueSize, std::string* display, size_t displaySize) {
    // Without an item there is nothing to evaluate against, so the expression itself is given as
    // value and display, and the call succeeds.
    if (!item) {
        put(value, expression, valueSize);
        put(display, expression, displaySize);
        return 1;
    }
    // Held until the function returns, since reading properties or evaluating can lead back to
    // this same reference.
    EvaluationEntry entry(item, itemRef, expression);
    if (!entry)
        return 0;
    // The referenced item is looked up in the list that holds the item. It stays null for an empty
    // or unknown reference; properties then read as 0 and the display is "--".
    ListItem* referenced = itemRef.empty() ? nullptr : findItemByVarName(listChainOf(item), itemRef);
    // The evaluation is left out when only the display is wanted, so asking for the display alone
    // cannot fail on a bad formula.
    if (value) {
        std::string text = itemRefExpression(referenced, expression);
        TypedValue result;
        if (evaluateItemText(item, referenced, text, &result) != 0) {
            reportExpressionError(text);
            return 0;
        }
        *value = valueToText(result, valueSize);
    }
    put(display, referenced ? std::string_view(referenced->name) : std::string_view("--"), displaySize);
    return 1;
}

int itemPropertyValue(ListItem* item, std::string_view name, std::string& out, size_t size) {
    if (!item)
        return 0;
    std::string text;
    // The short property names are tried first, so an item field of the same name cannot be
    // reached from here.
    if (const Property* property = findProperty(name)) {
        if (!property->read(*item, text))
            return 0;
    } else if (!getItemField(item, name, text)) {
        return 0;
    }
    // Written only after a successful read, so on failure out keeps what the caller put in, such
    // as the "0" set by itemRefExpression.
    out = cut(text, size);
    return 1;
}

namespace {
int substituteAll(ListItem* item, std::string& text, size_t size, ListItem* other, bool parenthesise,
                  bool properties);
}  // namespace

// Works on text in place. After a failure it holds the result of the last finished pass and not
// necessarily the text that was passed in, so a caller that needs the original must keep a copy.
int substituteOptionRefs(ListItem* item, std::string& text, size_t size, ListItem* other, bool parenthesise,
                         bool properties) {
    try {
        return substituteAll(item, text, size, other, parenthesise, properties);
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return 0;
    }
}

namespace {

// 0 after a failed pass; a text that outgrew the longest one a substitution builds (rather than the
// caller's room) is out of memory.
int outgrown(const PassRoom& room, size_t size) {
    // room.size is the smaller of the caller's size and MaxSubstitutedChars. If it is below size,
    // the internal ceiling was what the text hit, and that is reported; a text too long for the
    // caller's own room fails without a message.
    if (room.exceeded && room.size < size)
        showOutOfMemory();
    return 0;
}

int substituteAll(ListItem* item, std::string& text, size_t size, ListItem* other, bool parenthesise,
                  bool properties) {
    RefContext c{item, other ? other : item, parenthesise};
    PassRoom room{std::min(size, MaxSubstitutedChars)};
    // Without a cycle every chain of references ends within this many replacing passes.
    size_t passLimit = optionsReachable(c.item) + (c.other != c.item ? optionsReachable(c.other) : 0) + 1;
    std::string next;
    for (size_t pass = 1;; ++pass) {
        int replaced = 0;
        std::string before = text;
        if (!backquotePass(c, text, room, next, replaced))
            return outgrown(room, size);
        // A pass that replaced nothing ends the loop. One pass is not enough, because inserted
        // values can hold references of their own.
        if (replaced == 0)
            break;
        // More passes than there are reachable options means that a chain repeats. The search
        // names the option that closes the cycle; failing that the first option referred to is
        // named, and failing that only the item.
        if (pass > passLimit) {
            const ItemOption* cycle = findReferenceCycle(c, before);
            if (!cycle)
                cycle = referencesOf(c, before).empty() ? nullptr : referencesOf(c, before).front();
            if (cycle)
                reportSelfReference(c.item, *cycle);
            else
                showMessage("Option references of %s refer to themselves", item ? item->name.c_str() : "");
            return 0;
        }
        text = next;
    }
    // Runs after the references, so "@" properties that came in with option values are replaced
    // too. It is a single pass: text brought in by a property is not searched again.
    if (properties) {
        if (!propertyPass(c, text, room, next))
            return outgrown(room, size);
        text = next;
    }
    // Done last, when the pieces around a mark are in place: "Long##Sword" becomes "LongSword",
    // and marks that came in with values are removed as well.
    removePasteMarks(text);
    return 1;
}

}  // namespace

void removePasteMarks(std::string& text) {
    // The search resumes at the place of the removed mark, so a pair formed by joining the two
    // sides goes too: "####" leaves nothing and "###" leaves "#".
    for (size_t mark = text.find("##"); mark != std::string::npos; mark = text.find("##", mark))
        text.erase(mark, 2);
}

int evalExpressionOption(ListItem* item, std::string_view expression, std::string* text, size_t size,
                         TypedValue* value) {
    // Entered with an empty item reference and the text as given, before anything is put in, so a
    // nested start of the same expression matches this record.
    EvaluationEntry entry(item, "", expression);
    if (!entry)
        return 0;
    std::string formula(expression);  // grows with what is put in
    if (item) {
        // These tokens are replaced before the option references, so a "c" or "x" that an option's
        // value brings in is not touched by this step.
        replaceTokenInString(formula, "c", formatNumber(item->totalCost));
        replaceTokenInString(formula, "x", valueToText(item->level));
    }
    if (!substituteOptionRefs(item, formula, NoLimit, nullptr, true, true))
        return 0;
    // An item without a sheet cannot be evaluated and counts as 0, which is a success. The
    // substitution above has already run, so a reference that refers to itself still fails.
    if (!item || !item->sheet) {
        put(text, "0", size);
        if (value)
            *value = integerValue(0);
        return 1;
    }
    TypedValue result;
    if (evaluateItemText(item, nullptr, formula, &result) != 0) {
        reportExpressionError(formula);
        return 0;
    }
    if (text)
        *text = valueToText(result, size);
    if (value)
        *value = result;
    return 1;
}

// The value comes as valueText and not from option.value, so a line can be made for a value that
// is not stored in the option. out is written only on success.
int formatOptionText(ListItem* item, const ItemOption& option, std::string_view valueText, std::string& out,
                     size_t size, bool useAlias) {
    std::string label = optionLabel(option, useAlias);
    std::optional<std::string> line;
    switch (option.kind) {
    case OptionAdj: case OptionText: case OptionFrac: case OptionMult: case OptionAdd: case OptionPercent:
    case OptionAdjDistLevel: case OptionAdjDistCost:
        line = valueOptionLine(item, option, valueText, label);
        break;
    case OptionExp:
        line = expressionOptionLine(item, option, valueText, label);
        break;
    case OptionAuxCost:
        line = auxCostOptionLine(item, option, valueText, label);
        break;
    default:
        showMessage("Internal Error");
        return 0;
    }
    if (!line)
        return 0;
    out = cut(*line, size);
    return 1;
}

ItemOption* findItemOption(ListItem* item, std::string_view name) {
    std::string wanted = utf8Cut(name, MaxOptionRefNameChars);
    // The item's own options come before inherited ones, and the first match ends the search. An
    // empty alias is not compared, so an empty name cannot match an option just because it has no
    // alias.
    for (; item; item = inheritsFrom(item) ? item->parent : nullptr)
        for (ItemOption* option = item->options; option; option = option->next)
            if (equalsNoCase(option->name, wanted) || (!option->alias.empty() && equalsNoCase(option->alias, wanted)))
                return option;
    return nullptr;
}

OptionListNode* findOptionInList(OptionListNode* tree, std::string_view name) {
    // Holds the siblings to return to after a folder's children, in place of recursion. The order
    // is depth first from the top, so of two options with the same name the upper one is found.
    // Folder names do not count as matches.
    std::vector<OptionListNode*> resume;
    for (OptionListNode* node = tree; node || !resume.empty();) {
        if (!node) {
            node = resume.back();
            resume.pop_back();
            continue;
        }
        if (!node->isFolder() && equalsNoCase(node->name, name))
            return node;
        if (node->isFolder() && node->children) {
            if (node->next)
                resume.push_back(node->next);
            node = node->children;
        } else {
            node = node->next;
        }
    }
    return nullptr;
}

int evaluateItemText(ListItem* item, ListItem* context, std::string_view text, TypedValue* result) {
    SymbolTable* table = item && item->sheet && item->sheet->symbolTable ? item->sheet->symbolTable
                                                                          : spareSymbolTable();
    *result = integerValue(0);
    // A failure is returned as a negative number in each case: ExprError when it is negative,
    // otherwise -1. Callers can test against 0 alone.
    return evaluateForItem(table, item, context, text, result) == 0 ? 0 : (ExprError < 0 ? ExprError : -1);
}

// ---- writing value forms back

std::optional<std::vector<ChoiceEntry>> decodeChoiceEntries(std::string_view text) {
    if (optionValueForm(text) != OptionValueForm::Choice)
        return std::nullopt;
    // Read without an item, so a message about a malformed count names none.
    std::optional<ChoiceText> choice = readChoiceText(nullptr, text);
    if (!choice)
        return std::nullopt;
    std::vector<ChoiceEntry> entries;
    for (size_t start = 0;;) {
        size_t semicolon = choice->entries.find(';', start);
        std::string_view entry = choice->entries.substr(start, semicolon - start);
        std::string_view trimmed = entry.substr(skipBlanks(entry, 0));
        auto [display, value] = splitChoiceEntry(entry);
        // splitChoiceEntry gives the same text twice when there is no comma. Testing for the comma
        // keeps "5" apart from "5,5", so that encodeChoiceValue writes each back in its own form.
        bool labelled = trimmed.find(',') != std::string_view::npos;
        entries.push_back({labelled ? std::optional<std::string>(display) : std::nullopt, std::string(value)});
        if (semicolon == std::string_view::npos)
            break;
        start = semicolon + 1;
    }
    return entries;
}

std::optional<std::string> encodeChoiceValue(int selected, const std::vector<ChoiceEntry>& entries) {
    // An empty list has no valid choice and is refused here as well.
    if (selected < 1 || selected > static_cast<int>(entries.size())) {
        showMessage("There is no choice %d among %d choices", selected, static_cast<int>(entries.size()));
        return std::nullopt;
    }
    std::string out = "?:" + formatInteger(selected);
    for (const ChoiceEntry& entry : entries) {
        std::string label = entry.label.value_or("");
        // Refuses what reading would not give back: a ";" would split the entry, a comma in the
        // value would move the split at the last comma, and leading blanks are skipped. A comma in
        // the label is fine: label "Big, red" with value "5" reads back unchanged.
        bool holdable = label.find(';') == std::string::npos && entry.value.find(';') == std::string::npos &&
                        entry.value.find(',') == std::string::npos && !label.starts_with(' ') &&
                        !entry.value.starts_with(' ');
        if (!holdable) {
            showMessage("A choice cannot hold \";\", a value with \",\" or a leading blank: %s,%s", label.c_str(),
                        entry.value.c_str());
            return std::nullopt;
        }
        out += ";";
        out += entry.label ? label + "," + entry.value : entry.value;
    }
    return out;
}

// An empty text is allowed; decodeOptionValue then reads the state as the value, "1" for on and
// "0" for off.
std::string encodeSwitchValue(bool on, std::string_view text) {
    return std::string(on ? "?+1;" : "?+0;") + std::string(text);
}

FillInFields decodeFillInFields(std::string_view text) {
    FillInFields fields;
    // A text in another form is read as fields from its first character, so a plain "5" gives
    // typed "5" and leaves the rest empty.
    std::string_view rest = optionValueForm(text) == OptionValueForm::FillIn ? text.substr(2) : text;
    std::string* parts[] = {&fields.typed, &fields.value, &fields.expression, &fields.check};
    for (std::string* part : parts) {
        size_t semicolon = rest.find(';');
        *part = rest.substr(0, semicolon);
        if (semicolon == std::string_view::npos)
            return fields;
        rest.remove_prefix(semicolon + 1);
    }
    // The message takes whatever is left, semicolons included, which is why encodeFillInValue does
    // not check it for them.
    fields.message = rest;
    return fields;
}

std::optional<std::string> encodeFillInValue(const FillInFields& fields) {
    // A semicolon in one of the first four fields would push the later ones out of place when the
    // value is read back.
    for (const std::string* part : {&fields.typed, &fields.value, &fields.expression, &fields.check}) {
        if (part->find(';') != std::string::npos) {
            showMessage("A fill-in field cannot hold \";\": %s", part->c_str());
            return std::nullopt;
        }
    }
    return "??" + fields.typed + ";" + fields.value + ";" + fields.expression + ";" + fields.check + ";" +
           fields.message;
}

std::optional<std::string> encodePlainValue(std::string_view text) {
    if (optionValueForm(text) != OptionValueForm::Plain) {
        showMessage("A plain value cannot begin with \"%s\"", std::string(text.substr(0, 2)).c_str());
        return std::nullopt;
    }
    return std::string(text);
}

std::optional<std::string> stepOptionValue(int32_t kind, int step, std::string_view text) {
    OptionValueForm form = optionValueForm(text);
    // An item reference holds a formula and has no stored number to move, so it comes back
    // unchanged.
    if (form == OptionValueForm::ItemReference)
        return std::string(text);
    if (form == OptionValueForm::Switch)
        return stepSwitch(text);
    int choices = 0;
    if (form == OptionValueForm::Choice && !decodeOptionValue(nullptr, kind, "", text, nullptr, 0, nullptr, 0,
                                                              nullptr, &choices))
        choices = 0;
    // In a choice the number after "?:" comes first in the text, so this finds the selected
    // position and not a number inside an entry.
    std::optional<FoundNumber> found = firstNumber(text, kind);
    if (!found) {
        showMessageBox("Cannot Increment Value", MsgIconWarning,
                       "The value is empty or contains no number, so you cannot increment or decrement it.");
        return std::nullopt;
    }
    std::string_view number = text.substr(found->start, found->end - found->start);
    FractionParts parts;
    if (!parseFraction(number, &parts)) {
        showMessage("Can't change value: %s", std::string(text).c_str());
        return std::nullopt;
    }
    if (form == OptionValueForm::FillIn)
        return stepFillIn(text, step, floatToInt(parts.value));
    // A "+" before the number is left out here and written again below when the result calls for
    // it. An adjustment "+1" stepped by -2 thus gives "-1" and not "+-1".
    size_t prefixEnd = found->start > 0 && found->before == '+' ? found->start - 1 : found->start;
    std::string out(text.substr(0, prefixEnd));
    if (form == OptionValueForm::Choice) {
        long long index = static_cast<long long>(floatToInt(parts.value)) + step;
        // The position wraps at both ends: with 3 choices a step up from 3 gives 1 and a step down
        // from 1 gives 3.
        out += formatInteger(index > choices ? 1 : (index < 1 ? choices : index));
    } else {
        // A fraction moves by a quarter for a step of 1 or -1 and by a whole for larger steps,
        // whatever their size: 0.5 goes to 0.75 with step 1 and to 1.5 with step 10. Other kinds
        // move by the step itself.
        double delta = kind == OptionFrac ? (step == 1 || step == -1 ? 0.25 * step : (step > 0 ? 1 : -1)) : step;
        float moved = static_cast<float>(parts.value + delta);
        // The sign is kept for a number that had one, and is added for fractions and additions
        // even if the old text had none. Negative results bring their own minus.
        if (moved >= 0 && (found->before == '+' || kind == OptionFrac || kind == OptionAdd))
            out += "+";
        out += formatNumber(moved);
    }
    // What follows the number is kept, such as a unit or the entries of a choice: "3 yards"
    // stepped by 1 becomes "4 yards".
    out += text.substr(found->end);
    return out;
}

}  // namespace scrivan
