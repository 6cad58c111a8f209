// The list display format language: columns, codes, clipping and the choice of an item's format.
#include "items/list_format.h"

#include <algorithm>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "formula/expression.h"
#include "formula/symbol_access.h"
#include "formula/symbol_table.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/option_strings.h"
#include "items/option_values.h"
#include "sheet/game_system_records.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Turns a format string into columns of text and then into clipped, positioned pieces that a
// painter can draw. LineBuilder walks the format once: a "%" directive opens a column and the code
// behind it fills that column, while plain characters and "^" codes go to the column opened last.
// placeListLine then measures the column texts and cuts them to their widths. The format comes
// from itemRowFormat, which climbs to the holding list to see whether an alternate format is
// current. Expressions share unboundItem and outerResolver, which are set only while one
// expression is evaluated.
constexpr std::string_view Ellipsis = "...";

// The empty table that format expressions without any other table are evaluated in.
SymbolTable* spareSymbolTable() {
    // Created on the first call and shared by the later ones, so whatever an evaluation leaves in
    // it is seen by the next.
    static SymbolTable* table = newSymbolTable();
    return table;
}

// The nearest table wins: the sheet's own, then that of the sheet's game system, then that of the
// given system, and the spare one last.
SymbolTable* expressionTable(FileInfo* sheet, GameSystem* system) {
    if (sheet && sheet->symbolTable)
        return sheet->symbolTable;
    if (sheet && sheet->gameSystem && sheet->gameSystem->sheet.symbolTable)
        return sheet->gameSystem->sheet.symbolTable;
    if (system && system->sheet.symbolTable)
        return system->sheet.symbolTable;
    return spareSymbolTable();
}

// The ";"-separated entries of a category text, leading blanks skipped, "*" entries left out.
void appendCategories(std::string_view text, std::string& out) {
    size_t start = 0;
    // The bound is inclusive so that an empty entry at the very end still gets its pass; start
    // then becomes size + 1 and the loop ends. "Melee; *Hidden;Ranged" gives "Melee, Ranged".
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view entry = text.substr(start, end - start);
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
            entry.remove_prefix(1);
        if (!entry.empty() && entry.front() != '*') {
            // Tests the whole output, not this text's first entry, so the categories of options
            // join those of the item with a comma too.
            if (!out.empty())
                out += ", ";
            out += entry;
        }
        start = end + 1;
    }
}

std::string categoriesText(const ListItem& item) {
    std::string out;
    appendCategories(item.category, out);
    for (const ItemOption* option = item.options; option; option = option->next)
        appendCategories(option->category, out);
    return out;
}

// An item with a lookup array shows its level text instead of the level value, or "--" when no
// text can be had.
std::string valueText(ListItem& item) {
    if (item.lookupArray.empty())
        return valueToText(item.level);
    std::optional<std::string> shown = getLevelText(&item);
    return shown ? *shown : std::string("--");
}

std::string optionText(FileInfo* sheet, ListItem& item, std::string_view name) {
    const ItemOption* option = findOptionByName(&item, name, true);
    if (!option)
        return "??";
    std::string text;
    if (!getOptString(sheet ? sheet : item.sheet, &item, option, &text, OptStringChars, nullptr))
        return {};
    std::string_view value = option->value;
    // The form is read from the stored value but the cut is made in the resolved text: "Sword,
    // long" shows as "Sword".
    if (value.starts_with("?:") || value.starts_with("??")) {
        size_t comma = text.find(',');
        if (comma != std::string::npos)
            text.resize(comma);
    }
    return text;
}

// While a format expression of an item that is on no sheet yet (a candidate shown before it is
// added: no variable of its own is bound) is evaluated, its variable name stands for its level, and
// the bonus on it is none.
const ListItem* unboundItem = nullptr;
// The resolver that was installed before unboundItemResolver; names other than the item's variable
// are passed on to it.
SymbolResolver outerResolver = nullptr;

// With a variable name of "Str", "str" gives the item's level and "&Str" gives 0, case ignored.
// The return value is 1 when the name was resolved.
int unboundItemResolver(const char* name, TypedValue* value) {
    std::string_view text = name ? std::string_view(name) : std::string_view();
    bool bonus = text.starts_with('&');
    if (unboundItem && equalsNoCase(bonus ? text.substr(1) : text, unboundItem->variableName)) {
        *value = bonus ? integerValue(0) : unboundItem->level;
        return 1;
    }
    return outerResolver ? outerResolver(name, value) : 0;
}

std::string expressionText(FileInfo* sheet, GameSystem* system, ListItem* item, std::string_view expression) {
    std::string text = utf8Cut(expression, MaxFormatExpressionChars);
    if (item && !substituteOptionRefs(item, text, MaxFormatExpressionChars + 1, nullptr, false, false))
        return "???";
    SymbolTable* table = expressionTable(sheet ? sheet : (item ? item->sheet : nullptr), system);
    // The last test keeps a nested evaluation from installing the resolver again: outerResolver
    // would then be unboundItemResolver itself, and an unknown name would recurse without end.
    bool unbound = item && !item->levelVariable && !item->variableName.empty() && !unboundItem;
    if (unbound) {
        unboundItem = item;
        outerResolver = installSymbolResolver(table, unboundItemResolver);
    }
    TypedValue result;
    int status = evaluateForItem(table, item, item, text, &result);
    // Undone before the status is looked at, so a failed evaluation also leaves the table with its
    // former resolver and no pointer to the item.
    if (unbound) {
        installSymbolResolver(table, outerResolver);
        unboundItem = nullptr;
        outerResolver = nullptr;
    }
    if (status < 0)
        return "???";
    return valueToText(result);
}

// Walks a format, building its columns. A directive cut short by the end of the format ends it.
class LineBuilder {
public:
    LineBuilder(FileInfo* sheet, GameSystem* system, ListItem* item, bool displayNames, int charWidth)
        : sheet_(sheet), system_(system), item_(item), displayNames_(displayNames), charWidth_(charWidth) {}

    std::vector<ListColumn> build(std::string_view format, int left, int right) {
        int charWidth = charWidth_;
        // A column exists from the start, so text ahead of the first directive has a place and
        // columns_.back() is valid throughout the walk.
        columns_.push_back({left, right, ColumnLeft, {}});
        size_t pos = 0;
        while (pos < format.size()) {
            char c = format[pos];
            // Doubled signs must be tested before single ones: "%%" writes one "%", where the
            // single case would read the second sign as an alignment letter.
            if ((c == '%' || c == '^') && pos + 1 < format.size() && format[pos + 1] == c) {
                append(std::string_view(&c, 1));
                pos += 2;
            } else if (c == '%') {
                // In "%0ln", startColumn consumes "0l" and code consumes "n". When startColumn
                // reports a cut-off directive, code is not called.
                if (!startColumn(format, ++pos, left, right, charWidth) || !code(format, pos))
                    break;
            } else if (c == '^') {
                if (!code(format, ++pos))
                    break;
            } else {
                size_t next = nextCharBoundary(format, pos);
                append(format.substr(pos, next - pos));
                pos = next;
            }
        }
        // Also reached after a break, so a format that ends inside a directive still yields the
        // columns built so far.
        finish(right);
        return std::move(columns_);
    }

private:
    void append(std::string_view text) {
        // Cannot wrap below zero, because each text is cut to the room left before used_ grows.
        // Once the room is gone, later text is dropped silently but columns are still opened.
        size_t room = ListLineChars - used_;
        if (room == 0)
            return;
        std::string cut = utf8Cut(text, room);
        used_ += utf8Length(cut);
        columns_.back().text += cut;
    }

    // Reads sign, digits and alignment letter; a new column starts unless nothing was written yet
    // (the first column is reused) or the line holds its last column (the text goes on there).
    bool startColumn(std::string_view format, size_t& pos, int left, int right, int charWidth) {
        bool fromRight = pos < format.size() && format[pos] == '-';
        if (fromRight)
            ++pos;
        long digits = 0;
        while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
            // Capped at each digit, so a long run of digits cannot overflow the number.
            digits = std::min<long>(digits * 10 + (format[pos] - '0'), 100000);
            ++pos;
        }
        if (pos >= format.size())
            return false;
        char letter = format[pos];
        pos = nextCharBoundary(format, pos);  // a letter outside ASCII is taken whole
        int alignment = letter == 'c' ? ColumnCentred : letter == 'r' ? ColumnRight : ColumnLeft;
        int offset = static_cast<int>(digits) * charWidth;
        // In a line ending at 1000 with a character width of 6, "-5" starts the column at 1000 -
        // 30 - 4 = 966. The 4 is the same margin that finish leaves behind the last column.
        int x = fromRight ? right - offset - 4 : left + offset;
        // A first code that produced an empty text leaves the column reusable as well, so the next
        // directive replaces its position and alignment.
        if (used_ == 0 && columns_.size() == 1 && columns_.back().text.empty()) {
            columns_.back() = {x, right, alignment, {}};
        } else if (static_cast<int>(columns_.size()) < MaxListColumns) {
            columns_.push_back({x, right, alignment, {}});
        }
        return true;
    }

    // The code at pos and its text; false when the format ends inside it.
    bool code(std::string_view format, size_t& pos) {
        if (pos >= format.size())
            return false;
        char letter = format[pos];
        pos = nextCharBoundary(format, pos);  // a letter outside ASCII is taken whole
        // The character behind "o" or "x" is the delimiter, and the argument runs to its next
        // occurrence: "x/1+2/" evaluates "1+2". A missing closing delimiter ends the format.
        if (letter == 'o' || letter == 'x') {
            if (pos >= format.size())
                return false;
            size_t after = nextCharBoundary(format, pos);
            std::string_view delimiter = format.substr(pos, after - pos);
            pos = after;
            size_t end = format.find(delimiter, pos);
            if (end == std::string_view::npos)
                return false;
            std::string_view argument = format.substr(pos, end - pos);
            pos = end + delimiter.size();
            // Without an item, "o" writes nothing, but its argument has been consumed and the walk
            // goes on behind it.
            if (letter == 'x')
                append(expressionText(sheet_, system_, item_, argument));
            else if (item_)
                append(optionText(sheet_, *item_, argument));
            return true;
        }
        if (item_)
            append(itemCode(letter));
        return true;
    }

    // A letter that is not listed gives an empty text, and "p" gives the name only for an item
    // that has a parent.
    std::string itemCode(char letter) {
        ListItem& item = *item_;
        switch (letter) {
        case 'n': return displayNames_ ? itemDisplayName(&item) : item.name;
        case 'c': return formatNumber(item.totalCost);
        case 'b': return formatNumber(item.cost);
        case 'd': return item.defaultText;
        case 'e': return item.levelText;
        case 'f': return item.formula;
        case 'l': return item.itemClass;
        case 'p': return item.parent ? item.name : std::string();
        case 't': return categoriesText(item);
        case 'v': return valueText(item);
        default: return {};
        }
    }

    void finish(int right) {
        // Stable, so columns that start at the same x keep the order in which the format wrote
        // them.
        std::stable_sort(columns_.begin(), columns_.end(),
                         [](const ListColumn& a, const ListColumn& b) { return a.x < b.x; });
        // Replaces the provisional right edges, which can be known only after sorting. Columns at
        // 0 and 966 in a line to 1000 with width 6 end at 960 and 996.
        for (size_t i = 0; i < columns_.size(); ++i)
            columns_[i].right = i + 1 < columns_.size() ? columns_[i + 1].x - charWidth_ : right - 4;
    }

    FileInfo* sheet_;
    GameSystem* system_;
    ListItem* item_;
    bool displayNames_;
    int charWidth_;
    std::vector<ListColumn> columns_;
    // Counts the characters of the whole line, not of the current column.
    size_t used_ = 0;
};

// Lays out on a nominal line of 1000 units with 6 per character. Only the texts are handed on, so
// these measures matter just for the order of the columns.
int lineFormatterHook(FileInfo* sheet, GameSystem* system, ListItem* item, std::string_view format, int maxColumns,
                      size_t columnTextChars, bool displayNames, std::vector<std::string>& columns) {
    std::vector<ListColumn> line = formatListLine(sheet, system, item, format, 0, 1000, 6, displayNames);
    columns.clear();
    for (ListColumn& column : line) {
        if (static_cast<int>(columns.size()) >= maxColumns)
            break;
        columns.push_back(utf8Cut(column.text, columnTextChars));
    }
    return static_cast<int>(columns.size());
}

const AltFormat* namedAltFormat(const AltFormatArray& formats, std::string_view name) {
    for (int i = 0; i < formats.count(); ++i)
        if (equalsNoCase(formats.at(i)->name, name))
            return formats.at(i);
    return nullptr;
}

}  // namespace

int FixedMetricMeasurer::textWidth(std::string_view text) const {
    return static_cast<int>(utf8Length(text)) * charWidth_;
}

std::vector<ListColumn> formatListLine(FileInfo* sheet, GameSystem* system, ListItem* item, std::string_view format,
                                       int left, int right, int averageCharWidth, bool displayNames) {
    LineBuilder builder(sheet, system, item, displayNames, averageCharWidth);
    ++suppressMessages;
    std::vector<ListColumn> columns = builder.build(format, left, right);
    --suppressMessages;
    return columns;
}

PlacedText placeClippedText(const TextMeasurer& measure, std::string_view text, int left, int right, int alignment) {
    PlacedText placed;
    if (text.empty())
        return placed;
    int room = right - left;
    int width = measure.textWidth(text);
    placed.text = std::string(text);
    if (width > room) {
        int dots = measure.textWidth(Ellipsis);
        // Stays 0 when not even one character fits beside the dots; the dots alone are then drawn,
        // even if they are wider than the room.
        size_t cut = 0;
        // The widths grow with the prefix, so the search stops at the first prefix that is too wide.
        for (size_t next = nextCharBoundary(text, 0); next <= text.size() && cut < text.size();
             next = nextCharBoundary(text, next)) {
            // With one unit per character and a room of 10, "Broadsword +1" stops at the eighth
            // character, as 8 + 3 exceeds 10, and becomes "Broadsw...".
            if (measure.textWidth(text.substr(0, next)) + dots > room)
                break;
            cut = next;
        }
        placed.text = std::string(text.substr(0, cut)) + std::string(Ellipsis);
        width = measure.textWidth(placed.text);
    }
    placed.width = width;
    // Uses the width after clipping: a text 10 wide centred between 0 and 20 starts at 5.
    placed.x = alignment == ColumnRight ? right - width : alignment == ColumnCentred ? (left + right - width) / 2 : left;
    return placed;
}

// Gives one piece for each column, empty ones included, so the indexes of both vectors match.
std::vector<PlacedText> placeListLine(const TextMeasurer& measure, const std::vector<ListColumn>& columns) {
    std::vector<PlacedText> placed;
    placed.reserve(columns.size());
    for (const ListColumn& column : columns)
        placed.push_back(placeClippedText(measure, column.text, column.x, column.right, column.alignment));
    return placed;
}

ListWindow* holdingList(const ListItem* item) {
    while (item && item->parent)
        item = item->parent;
    return item ? item->list : nullptr;
}

std::string expandItemFormat(const ListItem* item, const ListWindow& list, int alternate) {
    const AltFormat* chosen = list.altFormats.at(alternate - 1);
    if (!chosen)
        return {};
    // The item's own format is returned as it stands; "$!" is not replaced in it.
    if (const AltFormat* own = namedAltFormat(item->altFormats, chosen->name))
        return own->format;
    const AltFormat* unnamed = namedAltFormat(item->altFormats, "");
    std::string replacement = unnamed ? unnamed->format : std::string("^n");
    std::string format = chosen->format;
    // The search resumes behind the inserted text, so a replacement that contains "$!" itself
    // cannot loop. Without an unnamed format, "%0lv $!" becomes "%0lv ^n".
    for (size_t at = format.find("$!"); at != std::string::npos; at = format.find("$!", at + replacement.size()))
        format.replace(at, 2, replacement);
    return format;
}

std::string itemRowFormat(const ListItem* item, bool selectMode) {
    // Select mode returns before the holding list is asked, so alternate formats have no effect
    // there.
    if (selectMode) {
        if (!item->shortFormat.empty())
            return item->shortFormat;
        return std::string(item->isSublist() ? DefaultLineFormat : DefaultSelectItemFormat);
    }
    ListWindow* list = holdingList(item);
    // Alternates count from 1, so 0 means none is chosen; a number beyond the list's formats falls
    // back to the ordinary line format.
    if (list && list->currentAltFormat > 0 && list->currentAltFormat <= list->altFormats.count())
        return expandItemFormat(item, *list, list->currentAltFormat);
    return itemLineFormat(item);
}

std::string listHeaderFormat(const ListWindow& list) {
    // An alternate format with an empty header falls back to the list's header.
    const AltFormat* chosen = list.currentAltFormat > 0 ? list.altFormats.at(list.currentAltFormat - 1) : nullptr;
    if (chosen && !chosen->header.empty())
        return chosen->header;
    return list.header;
}

void installListFormatter() { setListLineFormatter(lineFormatterHook); }

}  // namespace scrivan
