// InlineText: texts cut to N-1 bytes (and a path to its characters), never inside a UTF-8 character.
#include <gtest/gtest.h>

#include <string>

#include "base/inline_text.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

TEST(InlineText, CutsAtTheLastWholeCharacter) {
    struct Case { std::string text; std::string kept; } cases[] = {
        {std::string(40, 'n'), std::string(31, 'n')},              // a 40-character list name keeps 31
        {std::string(31, 'n'), std::string(31, 'n')},
        {std::string(30, 'a') + "é", std::string(30, 'a')},         // 2-byte character would need byte 32
        {std::string(29, 'a') + "é", std::string(29, 'a') + "é"},   // ends exactly at byte 31
        {std::string(29, 'a') + "€x", std::string(29, 'a')},        // 3-byte character straddles the end
        {std::string(27, 'a') + "𝄞x", std::string(27, 'a') + "𝄞"},  // 4-byte character fits exactly
        {"", ""},
        {std::string("ab\0cd", 5), "ab"},                          // a zero byte ends the text
    };
    for (const Case& c : cases) {
        NameText name(c.text);
        EXPECT_EQ(name.view(), c.kept) << c.text;
        EXPECT_EQ(std::string(name.c_str()), c.kept);
        EXPECT_EQ(name.size(), c.kept.size());
    }
}

TEST(InlineText, AssignmentReplacesAndSmallCapacitiesHoldWholeCharactersOnly) {
    InlineText<2> menuChar("é");
    EXPECT_TRUE(menuChar.empty());
    menuChar = "F";
    EXPECT_EQ(menuChar, "F");
    menuChar = "Gx";
    EXPECT_EQ(menuChar, "G");
    menuChar.clear();
    EXPECT_STREQ(menuChar.c_str(), "");

    PathText path;
    path = std::string(300, 'p');
    EXPECT_EQ(path.size(), MaxPathChars);
    // A path holds its characters, whatever their bytes: 259 Hangul syllables whole, no more.
    std::string korean;
    for (size_t i = 0; i < MaxPathChars + 1; ++i)
        korean += "\xED\x95\x9C";
    path = korean;
    EXPECT_EQ(path.view(), std::string_view(korean).substr(0, MaxPathChars * 3));
    GameSystemText system = "Dravik Chronicles of the Long Winter";
    EXPECT_EQ(system.view(), "Dravik Chronicles of th");
}

}  // namespace
}  // namespace scrivan
