// The name finder over a loaded names file: matches by primary and secondary attributes in the
// list's order, the random row, the search by a typed character, the information and the title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/random.h"
#include "media/name_finder.h"

namespace scrivan {
namespace {

// Attributes 1 and 2 are primary (cultures), 3 and 4 secondary (genders).
NamesFile sampleNames() {
    NamesFile names;
    names.loaded = true;
    names.header.primaryCount = 2;
    names.attributes = {"", "Marsh", "Stilt Town", "Female", "Male"};
    names.names = {
        {"wenna", {1, 3}, "A reed name."},
        {"Osric", {2, 4}, "Of the towers."},
        {"Brannoc", {1, 4}, ""},
        {"Ysolde", {2, 3}, ""},
        {"Ash", {1, 2}, "Either culture, no gender."},
        {"Kell", {}, "No attribute at all."},
    };
    return names;
}

AttributeSet selected(std::initializer_list<int> indices) {
    AttributeSet set;
    for (int index : indices)
        set.set(static_cast<size_t>(index));
    return set;
}

std::vector<std::string> matchedNames(const NamesFile& names, const AttributeSet& primary,
                                      const AttributeSet& secondary) {
    std::vector<std::string> result;
    for (size_t index : matchNames(names, primary, secondary))
        result.push_back(names.names[index].name);
    return result;
}

TEST(NameFinder, MatchesByPrimaryAndSecondaryAttributesInTheListsOrder) {
    NamesFile names = sampleNames();
    const struct {
        AttributeSet primary, secondary;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, {}, {"Ash", "Brannoc", "Kell", "Osric", "wenna", "Ysolde"}},  // sorted without case
        {selected({1}), {}, {"Ash", "Brannoc", "wenna"}},
        {selected({1, 2}), {}, {"Ash", "Brannoc", "Osric", "wenna", "Ysolde"}},
        {{}, selected({3}), {"wenna", "Ysolde"}},  // the primary attributes do not matter
        {selected({2}), selected({3}), {"Ysolde"}},
        {selected({1}), selected({3, 4}), {"Brannoc", "wenna"}},
        {selected({2}), selected({200}), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchedNames(names, c.primary, c.secondary), c.expected)
            << c.primary.count() << " " << c.secondary.count();
}

TEST(NameFinder, TheOrderComparesTheFirst31CharactersWithoutCase) {
    std::string stem(31, 'a');
    EXPECT_TRUE(nameOrderLess("ash", "Brannoc"));
    EXPECT_FALSE(nameOrderLess("BRANNOC", "brannoc"));
    EXPECT_FALSE(nameOrderLess(stem + "z", stem + "b"));  // equal: the file's order stays
    EXPECT_TRUE(nameOrderLess("\xC3\x89lise", "\xC3\xA9mile"));  // Élise before émile
    NamesFile names;
    names.names = {{stem + "z", {}, ""}, {stem + "b", {}, ""}, {"0" + stem, {}, ""}};
    EXPECT_EQ(matchNames(names, {}, {}), (std::vector<size_t>{2, 0, 1}));
}

TEST(NameFinder, RandomRowsAndTypedCharacters) {
    seedRandom(1);
    EXPECT_EQ(randomNameRow(6), 41u % 6);
    EXPECT_EQ(randomNameRow(6), 18467u % 6);

    std::vector<std::string_view> rows{"Ash", "brannoc", "Bryn", "Kell", "", "\xC3\x89lise"};
    const struct {
        size_t current;
        char32_t typed;
        size_t expected;
    } cases[] = {
        {0, U'b', 1}, {1, U'B', 2}, {2, U'b', 1},  // wraps past the last row to the first
        {3, U'a', 0}, {3, U'k', 3},               // only the current row: it stays
        {0, U'z', std::string_view::npos},
        {std::string_view::npos, U'a', 0},        // nothing selected: from the first row
        {0, U'\u00E9', 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextRowStartingWith(rows, c.current, c.typed), c.expected) << c.current;
    EXPECT_EQ(nextRowStartingWith({}, 0, U'a'), std::string_view::npos);
}

TEST(NameFinder, InformationJoinsTheAttributesAndTheText) {
    NamesFile names = sampleNames();
    EXPECT_EQ(nameInformation(names, names.names[0]), "Marsh, Female\r\nA reed name.");
    EXPECT_EQ(nameInformation(names, names.names[5]), "\r\nNo attribute at all.");

    // Attribute names are added only while the text stays below 254 characters; all is cut at 255.
    names.attributes = {"", std::string(120, 'a'), std::string(120, 'b'), std::string(20, 'c'), "d"};
    NameRecord record{"Long", {1, 2, 3, 4}, std::string(300, 'i')};
    std::string expected = std::string(120, 'a') + ", " + std::string(120, 'b') + ", d\r\n";
    expected += std::string(255 - expected.size(), 'i');
    EXPECT_EQ(nameInformation(names, record), expected);
}

TEST(NameFinder, TitleOfTheFile) {
    EXPECT_EQ(namesFileTitle("/data/Sample/First.NAM"), "first");
    EXPECT_EQ(namesFileTitle("C:\\Names\\Delta.Folk.nam"), "delta.folk");
    EXPECT_EQ(namesFileTitle("plain"), "plain");
    EXPECT_EQ(namesFileTitle(""), "");
}

}  // namespace
}  // namespace scrivan
