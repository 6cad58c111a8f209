// The list display format language: laying out a row, header or total line of a list into columns
// ("%0ln%-5rc": the name at the left, the total cost right-aligned 5 characters from the right edge),
// choosing an item's format (its own, its list's, an alternate one), and clipping column texts with
// "..." through a text measurer, so that every painter only draws what is laid out here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sheet/sheet_lookup.h"

namespace scrivan {

struct FileInfo;
struct GameSystem;
struct ListItem;
struct ListWindow;

// A line holds at most this many columns (what formatItemLine hands on); the text of further column
// directives goes on in the last column.
constexpr int MaxListColumns = MaxItemLineColumns;
// The characters of all the column texts of one line together (its buffer less the terminator).
constexpr size_t ListLineChars = MaxItemLineColumnChars - 1;
// The characters of an "x" expression.
constexpr size_t MaxFormatExpressionChars = 127;

inline constexpr std::string_view DefaultLineFormat = "%0ln";
// Items in the Select Item window: the format of items without a cost formula.
inline constexpr std::string_view DefaultSelectItemFormat = DefaultItemFormat;

enum ColumnAlignment : int {
    ColumnLeft = 0,
    ColumnCentred = 1,
    ColumnRight = 2,
};

// One column of a laid-out line: from x to its right edge (pixels or measurer units).
struct ListColumn {
    int x = 0;
    int right = 0;
    int alignment = ColumnLeft;
    std::string text;
};

// How wide texts are in the font a line is drawn with.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual int averageCharWidth() const = 0;
    virtual int textWidth(std::string_view text) const = 0;
};

// Every character (not byte) the same width.
class FixedMetricMeasurer final : public TextMeasurer {
public:
    explicit FixedMetricMeasurer(int charWidth = 1) : charWidth_(charWidth) {}
    int averageCharWidth() const override { return charWidth_; }
    int textWidth(std::string_view text) const override;

private:
    int charWidth_;
};

// Lays out the format for the item (none: a header or total line, where only "x" and "!" codes give a
// text) in the line from left to right with the average character width: the columns sorted by x,
// each ending one average character before the next, the last 4 before the right edge.
std::vector<ListColumn> formatListLine(FileInfo* sheet, GameSystem* system, ListItem* item, std::string_view format,
                                       int left, int right, int averageCharWidth, bool displayNames = false);

// A text drawn in a column: where it starts, how wide it is and what is drawn ("..." ending a text
// that did not fit).
struct PlacedText {
    int x = 0;
    int width = 0;
    std::string text;
};
// The text clipped to the width from left to right and placed by the alignment; an empty text
// places nothing (width 0).
PlacedText placeClippedText(const TextMeasurer& measure, std::string_view text, int left, int right, int alignment);
// Every column of the line laid out and placed.
std::vector<PlacedText> placeListLine(const TextMeasurer& measure, const std::vector<ListColumn>& columns);

// The format an item's row is drawn with: in select mode its short format or the select defaults;
// otherwise its own format, its list's, or the default by its cost formula, and then the list's
// current alternate format when one is chosen.
std::string itemRowFormat(const ListItem* item, bool selectMode);
// The list's alternate format n (from 1) for the item: the item's own alternate format of the same
// name, else the list's with every "$!" replaced by the item's unnamed alternate format or "^n".
std::string expandItemFormat(const ListItem* item, const ListWindow& list, int alternate);
// The header of the list in its current alternate format (its own when none is current); empty
// when there is none.
std::string listHeaderFormat(const ListWindow& list);
// The list that holds the item's top-level ancestor, or null.
ListWindow* holdingList(const ListItem* item);

// Makes formatItemLine (item fields, filters) lay out lines with this engine.
void installListFormatter();

}  // namespace scrivan
