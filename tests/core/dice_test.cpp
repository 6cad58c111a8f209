// Dice expressions: the range and form of every kind of term over many seeds, the operators from
// left to right, repetitions, unique draws, card names and the messages of bad expressions.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/random.h"
#include "media/dice.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

bool isInteger(const std::string& text) {
    size_t digits = text.size() > 1 && text[0] == '-' ? 1 : 0;
    return digits < text.size() && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

std::string roll(std::string_view expression, unsigned seed = 1) {
    seedRandom(seed);
    std::string result;
    EXPECT_TRUE(rollDice(expression, &result)) << expression;
    return result;
}

// Every result of the expression over many rolls is a number between low and high; where each
// end is likely enough, both are met.
struct RangeCase {
    const char* expression;
    int low;
    int high;
    bool endsMet = true;
};

TEST(Dice, EveryTermStaysInItsRangeAndReachesBothEnds) {
    test::ScriptedHost host;
    const RangeCase cases[] = {
        {"d6", 1, 6},           {"0d6", 1, 6},           {"3d", 3, 18},         {"3d+1", 4, 19, false},
        {"d1", 0, 1},           {"d0", 0, 9},            {"d00", 0, 99},        {"d06", 0, 5},
        {"4dF", -4, 4},         {"4:6d6", 4, 24, false}, {"5d6!5", 0, 5, false}, {"5d6~1", 0, 5, false},
        {"3d6>10", 0, 1},       {"3c4", 6, 9},           {"D20", 1, 20},        {"3 d 6 + 2", 5, 20, false},
        {"3d6abc", 3, 18, false}, {"2d6x0+4", 4, 4},     {"1c1", 0, 1},         {"2c00", 1, 197, false},
    };
    for (const RangeCase& c : cases) {
        std::set<int> seen;
        seedRandom(7);
        for (int n = 0; n < 2000; ++n) {
            std::string result;
            ASSERT_TRUE(rollDice(c.expression, &result)) << c.expression;
            ASSERT_TRUE(isInteger(result)) << c.expression << ": " << result;
            int value = std::stoi(result);
            EXPECT_GE(value, c.low) << c.expression;
            EXPECT_LE(value, c.high) << c.expression;
            seen.insert(value);
        }
        if (c.endsMet) {
            EXPECT_EQ(*seen.begin(), c.low) << c.expression;
            EXPECT_EQ(*seen.rbegin(), c.high) << c.expression;
        }
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST(Dice, OperatorsApplyFromLeftToRight) {
    test::ScriptedHost host;
    const std::pair<const char*, const char*> cases[] = {
        {"2+3x4", "20"}, {"10-3-2", "5"}, {"2X3", "6"},  {"5<>5", "0"}, {"5#4", "1"},    {"3>=3", "1"},
        {"2<=1", "0"},   {"3<4", "1"},    {"4=4", "1"},  {"4>9", "0"},  {"32767", "32767"}, {"7?3", "7"},
        {"", "0"},       {"3-5", "-2"},   {"0*2d6", ""}, {"U10", ""},
        // Products and sums beyond 32 bits wrap instead of overflowing.
        {"32767x32767x32767", "1073840127"}, {"0-32767x32767x32767", "-1073840127"},
        {"32767x32767x32767x32767+32767x2", "-196608"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(roll(expression), expected) << expression;
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST(Dice, SemicolonsRepetitionsAndDraws) {
    test::ScriptedHost host;
    for (unsigned seed = 1; seed <= 50; ++seed) {
        std::vector<std::string> two = split(roll("2d6;1d20", seed), "; ");
        ASSERT_EQ(two.size(), 2u);
        EXPECT_TRUE(isInteger(two[0]) && isInteger(two[1]));
        EXPECT_LE(std::stoi(two[1]), 20);

        // Each repetition is evaluated afresh; the count before "*" is not shown.
        std::vector<std::string> three = split(roll("3 * 2d6", seed), ",");
        ASSERT_EQ(three.size(), 3u);
        for (const std::string& total : three)
            EXPECT_TRUE(isInteger(total) && std::stoi(total) >= 2 && std::stoi(total) <= 12) << total;
        EXPECT_EQ(split(roll("2*2*d6", seed), ",").size(), 4u);

        std::vector<std::string> lottery = split(roll("6U49", seed), ",");
        ASSERT_EQ(lottery.size(), 6u);
        std::set<int> distinct;
        for (const std::string& number : lottery) {
            ASSERT_TRUE(isInteger(number));
            EXPECT_TRUE(std::stoi(number) >= 1 && std::stoi(number) <= 49);
            distinct.insert(std::stoi(number));
        }
        EXPECT_EQ(distinct.size(), 6u);

        std::vector<std::string> hand = split(roll("5P52", seed), ",");
        EXPECT_EQ(std::set<std::string>(hand.begin(), hand.end()).size(), 5u);
        for (const std::string& card : hand)
            EXPECT_TRUE(card.size() >= 2 && std::string("SCHD").find(card.back()) != std::string::npos) << card;

        // A draw followed by more starts a new value after "; ".
        std::vector<std::string> drawThenRoll = split(roll("2U6;d4", seed), "; ");
        ASSERT_EQ(drawThenRoll.size(), 2u);
        EXPECT_EQ(split(drawThenRoll[0], ",").size(), 2u);
        EXPECT_TRUE(isInteger(drawThenRoll[1]));
    }
    // A deck of more than 54 cards wraps onto 54 and names no card outside it.
    std::set<std::string> names;
    for (int value = 1; value <= 54; ++value)
        names.insert(dieFaceText(54, 0, value, true));
    for (unsigned seed = 1; seed <= 50; ++seed)
        for (const std::string& card : split(roll("5P1000", seed), ","))
            EXPECT_EQ(names.count(card), 1u) << card;
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

// The faces of a set as the die roller names them, "|" for a separator between two rolls.
std::string facesOf(const DiceSet& set) {
    std::string faces;
    for (const DieRoll& die : set.rolls) {
        if (!faces.empty())
            faces += ' ';
        faces += die.sides == SeparatorSides ? "|" : dieFaceText(die.sides, die.offset, die.value, die.card);
    }
    return faces;
}

// With seed 1 the generator gives 41, 18467, 6334, 26500, 19169, 15724, ... and every die is
// r mod sides + offset + 1, every draw the entry r mod pool size of what is left of 1..R.
TEST(Dice, FixedSeedGivesTheTextsAndRecordsOfTheRoll) {
    test::ScriptedHost host;
    const struct {
        const char* expression;
        const char* result;
        const char* faces;
    } cases[] = {
        {"3d6+2", "19", "6 6 5"},
        {"4:6d6", "23", "6 6 6 5 5 5"},  // rolled 6 6 5 5 6 5, recorded from the highest
        {"4dF", "2", "+ + 0 0"},
        {"2d6;d20", "12; 15", "6 6 | 15"},
        {"2d00", "108", "41 67"},
        {"3d1", "2", "1 1 0"},
        {"3c10", "20", "2 10 8"},
        {"5d6!5", "5", "6 6 5 5 6"},
        {"5d6~6", "3", "6 6 5 5 6"},
        {"6U49", "42,36,38,5,49,18", "42 36 38 5 49 18"},
        {"5P52", "4D,7S,JH,6D,7C", "4D 7S JH 6D 7C"},
        {"2d6;2P52", "12; 5D,7H", "6 6 | 5D 7H"},
        {"2U6;d4", "6,3; 3", "6 3 | 3"},
        {"3 * 2d6", "12,10,11", "6 6 5 5 6 5"},  // repetitions share the set without separators
        {"7;3d6>17", "7; 0", "| 6 6 5"},
    };
    for (const auto& c : cases) {
        seedRandom(1);
        DiceSet set;
        std::string result;
        EXPECT_TRUE(rollDice(c.expression, &result, &set)) << c.expression;
        EXPECT_EQ(result, c.result) << c.expression;
        EXPECT_EQ(facesOf(set), c.faces) << c.expression;
        for (const DieRoll& die : set.rolls)
            EXPECT_TRUE(die.x == -1 && die.y == -1) << c.expression;
    }
    // Seed 13 draws the second joker of a 54-card deck.
    seedRandom(13);
    DiceSet set;
    std::string result;
    EXPECT_TRUE(rollDice("2P54", &result, &set));
    EXPECT_EQ(result, "3H,J2");
    ASSERT_EQ(set.rolls.size(), 2u);
    EXPECT_TRUE(set.rolls[1].card && set.rolls[1].sides == 54 && set.rolls[1].value == 54);
    // The formula's form rolls the same without a set.
    seedRandom(1);
    EXPECT_TRUE(rollDice("2d6;d20", &result));
    EXPECT_EQ(result, "12; 15");
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST(Dice, FacesAndCardsAreNamed) {
    const struct {
        int32_t sides, offset, value;
        bool card;
        const char* name;
    } cases[] = {
        {52, 0, 1, true, "2S"},   {52, 0, 13, true, "AS"}, {52, 0, 14, true, "2C"},  {52, 0, 52, true, "AD"},
        {32, 0, 1, true, "7S"},   {32, 0, 32, true, "AD"}, {54, 0, 53, true, "J1"},  {54, 0, 54, true, "J2"},
        {53, 0, 53, true, "J"},   {52, 0, 53, true, "2S"}, {3, 0, 2, true, "J2"},    {3, -2, -1, false, "-"},
        {3, -2, 0, false, "0"},   {3, -2, 1, false, "+"},  {10, -1, 0, false, "0"},  {20, 0, 17, false, "17"},
        // Records no expression makes still name a card of the deck, or a joker.
        {52, 0, 0, true, "AD"},   {0, 0, 5, true, "J"},    {2, 0, -7, true, "J1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dieFaceText(c.sides, c.offset, c.value, c.card), c.name) << c.sides << " " << c.value;
}

struct BadCase {
    const char* expression;
    bool succeeds;  // the choose faults only make their term 0
    const char* result;  // null: not looked at
    const char* caption;
    const char* text;  // null: not looked at
};

TEST(Dice, BadExpressionsShowTheirMessage) {
    const BadCase cases[] = {
        {"3:2d6", false, "", "Illegal Die Specification", "Number of dice to total is greater than dice rolled."},
        {"1:1001d6", false, "", "Too Many Dice", "More than 1000 dice may not be rolled."},
        {"2:3", false, "", "Illegal Die Specification", "Die size missing after dice to total and dice to roll."},
        {"32768", false, "", "Number Too Large", "Die values cannot be greater than 32767."},
        {"d100000", false, "", "Number Too Large", "Die values cannot be greater than 32767."},
        {"d00000", false, "", "Number Too Large", "Die values cannot be greater than 32767."},
        {"4;d99999", false, "4; ", "Number Too Large", "Die values cannot be greater than 32767."},
        {"5c3", true, "0", "Inconsistent Values",
         "The choose specification 5c3 is illegal. The number to choose is greater than the range."},
        {"2c1001", true, "0", "Range Too Large",
         "The choose specification 2c1001 is illegal. The limit on the range is 1000."},
        {"7U6", true, "", "Inconsistent Values",
         "The choose specification 7c6 is illegal. The number to choose is greater than the range."},
        // Repeat counts multiplied together are refused before they keep the program busy.
        {"32767x32767*d6", false, nullptr, "Too Many Dice",
         "The expression asks for more than 1000000 dice and repetitions."},
        {"2000x1000*0", false, nullptr, "Too Many Dice",
         "The expression asks for more than 1000000 dice and repetitions."},
        {"31*32767d6", false, nullptr, "Too Many Dice",
         "The expression asks for more than 1000000 dice and repetitions."},
        // Each draw counts its range too: many single draws from a large one are refused.
        {"1000*1U1000", false, nullptr, "Too Many Dice",
         "The expression asks for more than 1000000 dice and repetitions."},
        // A kind of choose fault is shown once per expression, however often it is met.
        {"3*5c3", true, "0,0,0", "Inconsistent Values",
         "The choose specification 5c3 is illegal. The number to choose is greater than the range."},
        {"1000*d999U3", true, nullptr, "Inconsistent Values", nullptr},
    };
    for (const BadCase& bad : cases) {
        test::ScriptedHost host;
        std::string result = "old";
        EXPECT_EQ(rollDice(bad.expression, &result), bad.succeeds) << bad.expression;
        if (bad.result) {
            EXPECT_EQ(result, bad.result) << bad.expression;
        }
        ASSERT_EQ(host.messages.size(), 1u) << bad.expression;
        EXPECT_EQ(host.messages[0].caption, bad.caption) << bad.expression;
        if (bad.text) {
            EXPECT_EQ(host.messages[0].text, bad.text) << bad.expression;
        }
    }
    test::ScriptedHost host;
    // A repetition costs the length of what it evaluates again, so a long rest cannot be repeated
    // thousands of times either.
    std::string longRest = "30000*";
    for (int i = 0; i < 10000; ++i)
        longRest += "1+";
    std::string refused;
    EXPECT_FALSE(rollDice(longRest + "1", &refused));
    EXPECT_EQ(host.lastText(), "The expression asks for more than 1000000 dice and repetitions.");
    std::string nested;
    for (int i = 0; i <= MaxRepeatNesting; ++i)
        nested += "1*";
    std::string result;
    EXPECT_FALSE(rollDice(nested + "d6", &result));
    EXPECT_EQ(host.lastText(), "Repetitions are nested too deeply.");

    // The dice rolled before a fault stay in the set.
    seedRandom(1);
    DiceSet set;
    EXPECT_FALSE(rollDice("2d6;d99999", &result, &set));
    EXPECT_EQ(result, "12; ");
    EXPECT_EQ(facesOf(set), "6 6 |");
}

// A host whose die roller answers a script's rolls.
class DieRollerHost final : public Host {
public:
    int runMessageDialog(const MessageRequest&) override { return 1; }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    bool rollInDieRoller(const std::string& specification, std::string* result) override {
        asked.push_back(specification);
        if (answer)
            *result = *answer;
        return true;
    }
    std::vector<std::string> asked;
    std::optional<std::string> answer;
};

TEST(Dice, ScriptRollsGoToTheDieRollerWhereThereIsOne) {
    {
        test::ScriptedHost host;
        std::string expected = roll("3d6", 3);
        std::string result = "old";
        seedRandom(3);
        scriptRollDice("3d6", &result);
        EXPECT_EQ(result, expected);
        // A failed roll and a roll without text leave the caller's text as it was.
        scriptRollDice("3:2d6", &result);
        EXPECT_EQ(host.lastText(), "Number of dice to total is greater than dice rolled.");
        scriptRollDice("0P52", &result);
        EXPECT_EQ(result, expected);
    }
    DieRollerHost roller;
    Host* previous = setHost(&roller);
    std::string result = "old";
    scriptRollDice("2d6", &result);
    EXPECT_EQ(result, "old");
    roller.answer = "7";
    scriptRollDice("2d6", &result);
    EXPECT_EQ(result, "7");
    EXPECT_EQ(roller.asked, (std::vector<std::string>{"2d6", "2d6"}));
    setHost(previous);
}

}  // namespace
}  // namespace scrivan
