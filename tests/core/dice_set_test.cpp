// The records of a roll: uniform dice, the BODY count, the sound, the face picture names and the
// line under the dice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/random.h"
#include "files/paths.h"
#include "media/dice.h"
#include "media/dice_set.h"
#include "support/scripted_host.h"

namespace scrivan {
namespace {

// Checks what is derived from the records of a roll: whether the dice are alike, which sound and
// pictures belong to them, and the text under them. Records come either from real expressions,
// rolled here after seeding the generator so that a run can be repeated, or from addDieRoll where
// a test needs exact faces. A failed roll is reported without stopping, and the set is returned as
// it stands.
DiceSet rolled(const char* expression, unsigned seed = 1) {
    seedRandom(seed);
    DiceSet set;
    std::string result;
    EXPECT_TRUE(rollDice(expression, &result, &set)) << expression;
    return set;
}

TEST(DiceSet, UniformDiceAndTheSoundOfARoll) {
    test::ScriptedHost host;
    const struct {
        const char* expression;
        bool uniform;
        int32_t sides, offset;
        const char* sound;
    } cases[] = {
        {"0", true, 0, 0, "1die.wav"},             // no record at all
        {"d20", true, 20, 0, "1die.wav"},
        {"2d6", true, 6, 0, "2dice.wav"},
        {"d6;d6", true, 6, 0, "3dice.wav"},        // the separator counts
        {"d6+d8", false, 0, 0, "2dice.wav"},
        {"4dF", true, 3, -2, "severaldice.wav"},
        {"6d10", true, 10, 0, "severaldice.wav"},
        {"7d4", true, 4, 0, "manyDice.wav"},
        {"3d1", true, 2, -1, "coin.wav"},
        {"d1;d1;d1;d1", true, 2, -1, "coin.wav"},  // separators do not break uniformity
        {"5P52", true, 52, 0, "cards.wav"},
        {"2P52;2P54", false, 0, 0, "severaldice.wav"},
        {"d1+d6", false, 0, 0, "2dice.wav"},
    };
    // The sound mostly follows the number of records, separators included: 2P52;2P54 makes 2+1+2 =
    // 5. Uniform coins and cards come before the count, so four d1 with three separators still
    // give coin.wav, not the sound for seven.
    for (const auto& c : cases) {
        DiceSet set = rolled(c.expression);
        // Starting from -5 shows that both outputs are written even when the dice differ, where 0
        // is expected.
        int32_t sides = -5, offset = -5;
        bool card = true;
        EXPECT_EQ(uniformDice(set, &sides, &offset, &card), c.uniform) << c.expression;
        EXPECT_EQ(sides, c.sides) << c.expression;
        EXPECT_EQ(offset, c.offset) << c.expression;
        EXPECT_EQ(rollSoundName(set), c.sound) << c.expression;
    }
    EXPECT_TRUE(host.messages.empty()) << host.lastText();
}

TEST(DiceSet, BodyCountsOrdinarySixSidersOnly) {
    DiceSet set;
    for (int32_t face = 1; face <= 6; ++face)
        addDieRoll(set, 6, 0, face, false);  // 0 + 1 + 1 + 1 + 1 + 2
    addDieRoll(set, 6, -1, 5, false);        // zero-based: not counted
    addDieRoll(set, 20, 0, 6, false);
    addDieRoll(set, SeparatorSides, 0, 0, false);
    addDieRoll(set, 6, 0, 6, true);          // a card of a six-card deck
    bool any = false;
    // The faces 1 to 6 alone add up to 6, so any of the later records being counted would raise
    // the total.
    EXPECT_EQ(countBody(set, &any), 6);
    EXPECT_TRUE(any);
    EXPECT_EQ(rollLine("27", set, true), "27 / 6 BODY");
    EXPECT_EQ(rollLine("27", set, false), "27");

    DiceSet none;
    addDieRoll(none, 20, 0, 6, false);
    // The flag is still true from the set before, so the call has to clear it itself. Without an
    // ordinary six-sider the line also leaves out the BODY part, even when asked for it.
    EXPECT_EQ(countBody(none, &any), 0);
    EXPECT_FALSE(any);
    EXPECT_EQ(rollLine("6", none, true), "6");

    set.laidOut = true;
    clearDiceSet(set);
    EXPECT_TRUE(set.rolls.empty());
    EXPECT_FALSE(set.laidOut);
}

TEST(DiceSet, FacePictureNames) {
    const struct {
        int32_t sides, offset, value;
        bool card;
        const char* name;
    } cases[] = {
        {6, 0, 3, false, "d6~3"},     {20, 0, 17, false, "d20~17"}, {10, -1, 0, false, "d10-1~0"},
        {2, -1, 1, false, "d2-1~1"},  {100, -1, 42, false, "d100-1~42"}, {3, -2, -1, false, "dF~-"},
        {3, -2, 0, false, "dF~0"},    {3, -2, 1, false, "dF~+"},   {8, 2, 5, false, "d8+2~5"},
        {52, 0, 50, true, "QD"},      {52, 0, 35, true, "10H"},    {54, 0, 53, true, "J1"},
    };
    // A nonzero offset joins the name with its sign, except that sides 3 with offset -2 is written
    // dF. Cards run through 13 ranks per suit: for 50, 49/13 = 3 gives the fourth suit and 49 mod
    // 13 = 10 the queen, hence QD.
    for (const auto& c : cases) {
        DieRoll roll;
        roll.sides = c.sides;
        roll.offset = c.offset;
        roll.value = c.value;
        roll.card = c.card;
        EXPECT_EQ(dieImageName(roll), c.name) << c.name;
    }
}

// The sample's dice folder holds a face for every six-sided die, fudge die and coin side, and every
// sound, under the names the roller looks for.
TEST(DiceSet, TheSampleFacesAndSoundsAreWhereTheRollerLooks) {
    test::ScriptedHost host;
    // The source directory outlives the test, so it is saved here and put back at the end. The
    // checks in between are non-fatal, which lets the restoring line run even when a picture is
    // absent.
    std::string savedSource = sourceDirectory();
    setSourceDirectory(SCRIVAN_SAMPLE_DIR);
    DiceSet faces;
    for (int32_t value = 1; value <= 6; ++value)
        addDieRoll(faces, 6, 0, value, false);
    for (int32_t value = -1; value <= 1; ++value)
        addDieRoll(faces, 3, -2, value, false);
    addDieRoll(faces, 2, -1, 0, false);
    addDieRoll(faces, 2, -1, 1, false);
    for (const DieRoll& roll : faces.rolls)
        EXPECT_TRUE(findDataFile("dice/" + dieImageName(roll) + ".jpg")) << dieImageName(roll);
    // One expression for each of the seven sound names in the table of the first test.
    for (const char* expression : {"d6", "2d6", "3d6", "5d6", "9d6", "3d1", "2P52"}) {
        std::string sound = rollSoundName(rolled(expression));
        EXPECT_TRUE(findDataFile("dice/" + sound)) << sound;
    }
    setSourceDirectory(savedSource);
}

}  // namespace
}  // namespace scrivan
