// The dice and cards of one roll (DieRoll records in a DiceSet) and what the die roller tells of
// them: the sound to play, the picture name of a face and the line under the dice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

// One die or card. A separator between two rolls of one expression has sides -1.
struct DieRoll {
    int32_t sides = 0;   // faces, or the deck or range size of a drawn value
    int32_t offset = 0;  // the lowest face is offset + 1
    int32_t value = 0;   // the face rolled or the value drawn, offset included
    bool card = false;   // a playing card drawn by "P"
    int32_t x = -1;      // top-left corner in the results pane; -1 until the pane lays the set out
    int32_t y = -1;
    int32_t width = 0;   // the size measured at layout
    int32_t height = 0;
};

constexpr int32_t SeparatorSides = -1;

// The records of a roll in the order they were made. The pane sets laidOut once every die has
// its place; clearing the set, a resized pane and a new die font clear it.
struct DiceSet {
    std::vector<DieRoll> rolls;
    bool laidOut = false;
};

// Appends a record with x and y at -1; its index.
size_t addDieRoll(DiceSet& set, int32_t sides, int32_t offset, int32_t value, bool card);
// Empties the set and clears the laid-out flag.
void clearDiceSet(DiceSet& set);
// Over the records with sides above 0: the first gives sides, offset and card; when a later one
// differs in sides or offset, sides and offset become 0 and the answer is false. An empty set gives
// sides 0.
bool uniformDice(const DiceSet& set, int32_t* sides, int32_t* offset, bool* card);
// The BODY count of the ordinary six-sided dice (a 1 counts 0, 2 to 5 count 1, a 6 counts 2);
// *any tells whether there was such a die.
int countBody(const DiceSet& set, bool* any);

// The sound file of a roll, to be found in the "dice" folder: "cards.wav" or "coin.wav" when every
// record is a card or a coin, else by the number of records, separators included.
std::string rollSoundName(const DiceSet& set);
// The name of a face picture, "dice/<name>.jpg": a card's name, "dF~+" for a fudge die,
// "d10-1~0" for a die with an offset, "d6~3" for any other.
std::string dieImageName(const DieRoll& roll);
// The line under the dice: the result, or "%s / %d BODY" when the BODY total is asked for and
// at least one ordinary six-sided die was rolled.
std::string rollLine(std::string_view result, const DiceSet& set, bool showBody);

}  // namespace scrivan
