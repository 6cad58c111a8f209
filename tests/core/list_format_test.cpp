// The list display format language over a fixed-metric measure: column places and edges, codes,
// headers without an item, "..." clipping, the bound of ten columns and the alternate formats.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "items/list_format.h"
#include "owned_item.h"
#include "sheet/sheet_records.h"

namespace scrivan::test {
namespace {

std::string texts(const std::vector<ListColumn>& columns) {
    std::string out;
    for (const ListColumn& column : columns)
        out += "[" + std::to_string(column.x) + "," + std::to_string(column.right) + ":" + column.text + "]";
    return out;
}

struct FormatCase {
    const char* format;
    bool withItem;
    int right;
    int charWidth;
    const char* expected;
};

TEST(ListFormat, LaysOutColumnsCodesAndHeaders) {
    OwnedItem item;
    item.name = "Tide Lore";
    item.totalCost = 12;
    item.cost = 4;
    item.levelText = "2";
    item.itemClass = "WIT";
    item.formula = "x*2";
    item.defaultText = "1";
    const FormatCase cases[] = {
        // The cost 5 characters from the right edge, less 4; the name ends one character before it.
        {"%0ln%-5rc", true, 200, 6, "[0,160:Tide Lore][166,196:12]"},
        {"%0ln%-5rc%-10rv", true, 80, 1, "[0,65:Tide Lore][66,70:0][71,76:12]"},
        // Plain text is copied into the column that stands; "^" puts a code into it.
        {"%0l!Skill: ^n (^l)", true, 40, 1, "[0,36:Skill: Tide Lore (WIT)]"},
        {"%0l!b^b e^e f^f d^d", true, 40, 1, "[0,36:b4 e2 fx*2 d1]"},
        {"%0ln%%^^", true, 40, 1, "[0,36:Tide Lore%^]"},
        // Without an item only "x" gives a text: a header repeats the directives with titles.
        {"%0lnSkill%-5rcMarks", false, 40, 1, "[0,30:Skill][31,36:Marks]"},
        {"%0lx|2*3|%-5r!Cost", false, 40, 1, "[0,30:6][31,36:Cost]"},
        {"%0lx|2+|", false, 40, 1, "[0,36:???]"},
        // "p" names only items inside a sublist; "o" names a missing option "??".
        {"%0lp|^o/Reach/|", true, 40, 1, "[0,36:|??|]"},
        // A directive cut short by the end of the format ends the line.
        {"%0ln%-5", true, 40, 1, "[0,36:Tide Lore]"},
        {"%0ln%-5rx|1", true, 40, 1, "[0,30:Tide Lore][31,36:]"},
        // A letter outside ASCII is taken whole, as an alignment letter, a code or a delimiter; a
        // column that nothing was written into gives way to the next one.
        {"%0l\xc3\xac%-5rc", true, 40, 1, "[31,36:12]"},
        {"%0lnx^x\xc3\x97 1 \xc3\x97", true, 40, 1, "[0,36:Tide Lorex1]"},
        // Columns are sorted by x, whatever their order in the format.
        {"%20lc%0ln", true, 40, 1, "[0,19:Tide Lore][20,36:12]"},
    };
    for (const FormatCase& c : cases) {
        auto columns = formatListLine(nullptr, nullptr, c.withItem ? &item : nullptr, c.format, 0, c.right, c.charWidth);
        EXPECT_EQ(texts(columns), c.expected) << c.format;
    }
}

TEST(ListFormat, ALineHoldsTenColumnsAndTheRestGoesOnInTheTenth) {
    std::string format;
    for (int i = 0; i < 12; ++i)
        format += "%" + std::to_string(i * 3) + "l!" + std::string(1, static_cast<char>('A' + i));
    auto columns = formatListLine(nullptr, nullptr, nullptr, format, 0, 60, 1);
    ASSERT_EQ(columns.size(), 10u);
    EXPECT_EQ(columns[9].text, "JKL");
    EXPECT_EQ(columns[9].x, 27);
    EXPECT_EQ(columns[9].right, 56);
}

TEST(ListFormat, CategoriesSkipHiddenEntriesAndJoinTheOptions) {
    OwnedItem item;
    item.name = "Reed Charm";
    item.category = "Arcane; *Secret;Charms";
    item.add("Reach", "1")->category = " Ranged";
    auto columns = formatListLine(nullptr, nullptr, &item, "%0lt", 0, 80, 1);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].text, "Arcane, Charms, Ranged");
}

struct ClipCase {
    const char* text;
    int left, right, alignment;
    int x;
    const char* drawn;
};

TEST(ListFormat, TextsTooWideEndInDotsAndSitByTheirAlignment) {
    FixedMetricMeasurer measure;
    const ClipCase cases[] = {
        {"Lampwright", 0, 20, ColumnLeft, 0, "Lampwright"},
        {"Lampwright", 0, 8, ColumnLeft, 0, "Lampw..."},
        {"Lampwright", 0, 3, ColumnLeft, 0, "..."},
        {"Lampwright", 0, 2, ColumnLeft, 0, "..."},
        {"12", 10, 20, ColumnRight, 18, "12"},
        {"12", 10, 20, ColumnCentred, 14, "12"},
        {"Æthelgifu", 0, 6, ColumnLeft, 0, "Æth..."},  // characters, not bytes
        {"", 0, 20, ColumnRight, 0, ""},
    };
    for (const ClipCase& c : cases) {
        PlacedText placed = placeClippedText(measure, c.text, c.left, c.right, c.alignment);
        EXPECT_EQ(placed.text, c.drawn) << c.text << " in " << c.right - c.left;
        EXPECT_EQ(placed.x, c.x) << c.text;
    }
}

TEST(ListFormat, AlternateFormatsTakeTheItemsOwnOrFillInTheirDollarBang) {
    ListWindow list;
    list.displayFormat = "%0ln%-5rc";
    list.header = "%0lnSkill";
    list.altFormats.append(std::make_unique<AltFormat>("Brief", "%0lnSkill%-5rvRanks", "%0ln%-5rv"));
    list.altFormats.append(std::make_unique<AltFormat>("Tagged", "", "%0l<$!>"));
    OwnedItem plain;
    plain.name = "Knifework";
    plain.list = &list;
    OwnedItem own;
    own.name = "Old Script";
    own.list = &list;
    own.format = "%0ln!";
    own.altFormats.append(std::make_unique<AltFormat>("brief", "", "%0ln (own)"));
    own.altFormats.append(std::make_unique<AltFormat>("", "", "^n^l"));

    EXPECT_EQ(itemRowFormat(&plain, false), "%0ln%-5rc");
    EXPECT_EQ(itemRowFormat(&own, false), "%0ln!");
    EXPECT_EQ(listHeaderFormat(list), "%0lnSkill");
    list.currentAltFormat = 1;
    EXPECT_EQ(itemRowFormat(&plain, false), "%0ln%-5rv");
    EXPECT_EQ(itemRowFormat(&own, false), "%0ln (own)");
    EXPECT_EQ(listHeaderFormat(list), "%0lnSkill%-5rvRanks");
    list.currentAltFormat = 2;
    EXPECT_EQ(itemRowFormat(&plain, false), "%0l<^n>");
    EXPECT_EQ(itemRowFormat(&own, false), "%0l<^n^l>");
    EXPECT_EQ(listHeaderFormat(list), "%0lnSkill");  // the chosen format has no header of its own
    // A choice beyond the list's alternate formats shows its own format.
    list.currentAltFormat = 3;
    EXPECT_EQ(itemRowFormat(&plain, false), "%0ln%-5rc");
    EXPECT_EQ(listHeaderFormat(list), "%0lnSkill");
    // The Select Item window has formats of its own.
    EXPECT_EQ(itemRowFormat(&plain, true), "%0ln%-5rc");
    own.shortFormat = "%0ln*";
    EXPECT_EQ(itemRowFormat(&own, true), "%0ln*");
}

}  // namespace
}  // namespace scrivan::test
