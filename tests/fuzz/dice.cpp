// Fuzz target of dice expressions. Input: four bytes of seed, then the expression. Each roll
// must end (within the work limit), give the same text with and without a set, record only faces
// within their die's range, and name every record.
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The faces' texts and pictures are looked up for this many dice: building a name for each of a
// million dice would take the unoptimised build past the time a run allows each input.
constexpr size_t NamedDice = 64;

// Rolling the million dice of the work limit takes seconds in the sanitizer build, so expressions
// that might ask for more than a tenth of it are left out; the limit itself has its unit tests.
constexpr double MaxTargetDice = 100'000;

// More than the dice and draws the expression can ask for. A run of digits stands for at most
// 10^length (a count, or the faces of a die of zeros) and each term for at most its numbers times
// six (the faces of a die without any). Terms add up; a repetition ("*") or a draw ("u", "p")
// takes its count from what came before, so with one of them every factor multiplies.
double workBound(std::string_view expression) {
    double all = 1;
    double sum = 0;
    double term = 7;
    bool repeats = false;
    for (size_t i = 0; i < expression.size(); ++i) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(expression[i])));
        if (c >= '0' && c <= '9') {
            size_t end = i;
            while (end < expression.size() && expression[end] >= '0' && expression[end] <= '9')
                ++end;
            size_t length = end - i;
            if (length > 6)
                return MaxTargetDice + 1;
            double factor = c == '0' ? std::pow(10.0, static_cast<double>(length))
                                     : std::stod(std::string(expression.substr(i, length))) + 1;
            term *= factor;
            all *= factor;
            i = end - 1;
        } else if (c == '*' || c == 'u' || c == 'p' || std::strchr("+-x><=#;", c)) {
            repeats = repeats || c == '*' || c == 'u' || c == 'p';
            sum += term;
            all *= 7;
            term = 7;
        }
        if ((repeats ? all : sum + term) > MaxTargetDice)
            return MaxTargetDice + 1;
    }
    return repeats ? all * 7 : sum + term;
}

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
        bool named = dice <= NamedDice || &roll == &set.rolls.back();
        if (named && (dieFaceText(roll.sides, roll.offset, roll.value, roll.card).empty() || dieImageName(roll).empty()))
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
    if (workBound(expression) > MaxTargetDice)
        return 0;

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
