// Dice expressions such as 3d6+2, 4:6d6, 2d10;d20 or 6U49: their evaluation into a result text
// and the dice of the roll, and the names of dice faces and playing cards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "media/dice_set.h"

namespace scrivan {

// Evaluates the expression (spaces removed, letters in either case) into the result text,
// cleared first, and appends every die rolled and card drawn to the set when there is one (the
// caller clears it beforehand). False after a message box when the expression is bad; the
// result then holds what was built before the fault, and the set the dice rolled before it.
bool rollDice(std::string_view expression, std::string* result, DiceSet* set);
// The same without a set: the formula built-in's form.
bool rollDice(std::string_view expression, std::string* result);

// A script's roll: in the die roller window when the host has one, else without a set. The
// result takes the roll's text only when the roll succeeds with a non-empty text, and is left as
// it was otherwise.
void scriptRollDice(std::string_view expression, std::string* result);

// The text of one die or card: a playing card by its rank and suit ("2S", "AD") or a joker ("J",
// "J1"), a fudge die as "-", "0" or "+", any other die as its value.
std::string dieFaceText(int32_t sides, int32_t offset, int32_t value, bool card);

// The largest number a expression may hold.
constexpr int32_t MaxDieValue = 32767;
// The most dice rolled by one keep-best term, and the largest range drawn from.
constexpr int32_t MaxKeepBestDice = 1000;
constexpr int32_t MaxChooseRange = 1000;
// The work one expression may ask for before it is refused: each die rolled or value drawn
// counts one, each draw's range its size, each repetition the length of the text it evaluates
// again, so that repeat counts multiplied together cannot keep the program busy for hours.
constexpr int64_t MaxDiceWork = 1'000'000;
// Repeat counts ("*") nested in one expression.
constexpr int MaxRepeatNesting = 100;

}  // namespace scrivan
