// The records of a roll, and the sound, picture names and line the die roller makes of them.
#include "media/dice_set.h"

#include "base/messages.h"
#include "media/dice.h"

namespace scrivan {
namespace {

// Appends die and card records to a set and derives the roll's sound, picture names and text line
// from them. A record's lowest face is its offset plus 1, which is how the two helpers know their
// dice: 3 sides at offset -2 run from -1 to 1, 2 sides at offset -1 give 0 or 1. The choice of
// sound rests on uniformDice and the line on countBody, and both pass over separators.
bool isFudgeDie(int32_t sides, int32_t offset) { return sides == 3 && offset == -2; }
bool isCoin(int32_t sides, int32_t offset) { return sides == 2 && offset == -1; }

}  // namespace

size_t addDieRoll(DiceSet& set, int32_t sides, int32_t offset, int32_t value, bool card) {
    DieRoll roll;
    roll.sides = sides;
    roll.offset = offset;
    roll.value = value;
    roll.card = card;
    set.rolls.push_back(roll);
    return set.rolls.size() - 1;
}

void clearDiceSet(DiceSet& set) {
    set.rolls.clear();
    set.laidOut = false;
}

bool uniformDice(const DiceSet& set, int32_t* sides, int32_t* offset, bool* card) {
    *sides = 0;
    *offset = 0;
    *card = false;
    bool first = true;
    for (const DieRoll& roll : set.rolls) {
        // A separator has sides -1, so 2d6;3d6 still counts as uniform.
        if (roll.sides <= 0)
            continue;
        if (first) {
            *sides = roll.sides;
            *offset = roll.offset;
            *card = roll.card;
            first = false;
        } else if (roll.sides != *sides || roll.offset != *offset) {
            *sides = 0;
            *offset = 0;
            // The card flag keeps the first record's value here, so the answer has to be tested
            // before the flag is used.
            return false;
        }
    }
    return true;
}

int countBody(const DiceSet& set, bool* any) {
    int body = 0;
    *any = false;
    for (const DieRoll& roll : set.rolls) {
        if (roll.sides != 6 || roll.offset != 0 || roll.card)
            continue;
        *any = true;
        // Faces 1, 4 and 6 add 0 + 1 + 2 = 3.
        body += roll.value == 1 ? 0 : roll.value == 6 ? 2 : 1;
    }
    return body;
}

std::string rollSoundName(const DiceSet& set) {
    int32_t sides = 0;
    int32_t offset = 0;
    bool card = false;
    // A set that is empty or holds only separators is uniform too, with sides 0, and must not pass
    // for cards or coins.
    if (uniformDice(set, &sides, &offset, &card) && sides > 0) {
        if (card)
            return "cards.wav";
        if (isCoin(sides, offset))
            return "coin.wav";
    }
    // A d6 and a d8 with a separator between them make three records, hence "3dice.wav".
    size_t count = set.rolls.size();
    return count <= 1 ? "1die.wav" : count == 2 ? "2dice.wav" : count == 3 ? "3dice.wav"
           : count <= 6 ? "severaldice.wav" : "manyDice.wav";
}

std::string dieImageName(const DieRoll& roll) {
    if (roll.card)
        return dieFaceText(roll.sides, roll.offset, roll.value, true);
    if (isFudgeDie(roll.sides, roll.offset))
        return "dF~" + dieFaceText(roll.sides, roll.offset, roll.value, false);
    // A negative offset prints its own minus sign, while a positive one needs the plus in the
    // format: 10 sides, offset 2 and value 5 give "d10+2~5".
    if (roll.offset < 0)
        return formatText("d%d%d~%d", roll.sides, roll.offset, roll.value);
    if (roll.offset > 0)
        return formatText("d%d+%d~%d", roll.sides, roll.offset, roll.value);
    return formatText("d%d~%d", roll.sides, roll.value);
}

std::string rollLine(std::string_view result, const DiceSet& set, bool showBody) {
    bool any = false;
    int body = countBody(set, &any);
    if (showBody && any)
        return formatText("%.*s / %d BODY", static_cast<int>(result.size()), result.data(), body);
    return std::string(result);
}

}  // namespace scrivan
