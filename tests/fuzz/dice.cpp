// Fuzz target of dice expressions. Input: four bytes of seed, then the expression. Each roll
// must end (within the work limit), give the same text with and without a set, record only faces
// within their die's range, and name every record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/host.h"
#include "base/message_style.h"
#include "base/random.h"
#include "media/dice.h"
#include "media/dice_set.h"

namespace {

using namespace scrivan;

// Longer expressions add nothing but time.
constexpr size_t MaxInputBytes = 1 << 12;

class SilentHost final : public Host {
public:
    int runMessageDialog(const MessageRequest&) override {
        ++messages;
        return ResultOk;
    }
    void systemMessageBox(const std::string&, const std::string&, int) override {}
    int messages = 0;
};

void checkRecords(const DiceSet& set, size_t expressionSize) {
    size_t dice = 0;
    for (const DieRoll& roll : set.rolls) {
        if (roll.sides == SeparatorSides) {
            if (roll.offset != 0 || roll.value != 0 || roll.card)
                std::abort();
            continue;
        }
        ++dice;
        if (roll.sides < 1 || roll.value < roll.offset + 1 || roll.value > roll.offset + roll.sides)
            std::abort();
        if (roll.x != -1 || roll.y != -1)
            std::abort();
        if (dieFaceText(roll.sides, roll.offset, roll.value, roll.card).empty() || dieImageName(roll).empty())
            std::abort();
    }
    // Every die counts against the work limit, every separator against it or the text's length.
    if (dice > MaxDiceWork || set.rolls.size() > 2 * MaxDiceWork + expressionSize)
        std::abort();
    if (rollSoundName(set).empty())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SilentHost host;
    setHost(&host);
    if (size < 4 || size > MaxInputBytes)
        return 0;
    unsigned seed = data[0] | data[1] << 8 | data[2] << 16 | static_cast<unsigned>(data[3]) << 24;
    std::string_view expression(reinterpret_cast<const char*>(data) + 4, size - 4);

    seedRandom(seed);
    DiceSet set;
    std::string withSet;
    host.messages = 0;
    bool rolled = rollDice(expression, &withSet, &set);
    int messagesWithSet = host.messages;
    if (!rolled && messagesWithSet == 0)
        std::abort();  // a refused expression always says why
    checkRecords(set, expression.size());

    seedRandom(seed);
    std::string withoutSet = "old";
    host.messages = 0;
    if (rollDice(expression, &withoutSet) != rolled || withoutSet != withSet || host.messages != messagesWithSet)
        std::abort();
    return 0;
}
