// Dice: the best-of roll that the rolldice built-in and the die roller share, and the rolldice built-in
// (a best-of roll of integers, or a dice text handed to the die roller's evaluator).
#include <algorithm>
#include <functional>

#include "base/random.h"
#include "formula/builtins.h"
#include "formula/expression_error.h"
#include "formula/values.h"

namespace scrivan {

int rollDiceKeepBest(int keep, int count, int sides, int offset, std::vector<int32_t>* dice) {
    if (count <= 0 || sides <= 0) return 0;
    std::vector<int32_t> rolled;
    rolled.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rolled.push_back(static_cast<int32_t>(nextRandom() % sides + offset + 1));
    // Descending, a new die after the equal ones already kept: a stable sort gives the same order.
    std::stable_sort(rolled.begin(), rolled.end(), std::greater<int32_t>());
    uint32_t sum = 0;  // wraps like the formulas' 32-bit arithmetic
    for (int i = 0; i < std::min(count, keep); ++i) sum += static_cast<uint32_t>(rolled[static_cast<size_t>(i)]);
    if (dice) dice->insert(dice->end(), rolled.begin(), rolled.end());
    return static_cast<int32_t>(sum);
}

namespace builtins {

namespace {

// A formula rolls at most this many dice at once: more fail with "Number too large" instead of
// keeping the program busy for minutes.
constexpr int32_t MaxFormulaDice = 1000000;

int rollDiceText(BuiltinCall& call) {
    auto roll = builtinServices().rollDice;
    if (!roll) return setExprError(ErrInternal);
    std::string_view diceText;
    if (int error = textArgument(call, 0, &diceText)) return error;
    std::string result;
    roll(diceText, &result);  // a bad dice text has shown its message; its text stands
    return setTextResult(call, result);
}

int builtinRolldice(BuiltinCall& call) {
    if (call.argCount == 1) return rollDiceText(call);
    if (call.argCount != 3) return setExprError(ErrStackUnderflow);
    for (int i = 0; i < 3; ++i) forceInteger(call.args[i]);
    if (call.args[1].i > MaxFormulaDice) return setExprError(ErrNumberTooLarge);
    call.result = integerValue(rollDiceKeepBest(call.args[0].i, call.args[1].i, call.args[2].i, 0, nullptr));
    return ErrNone;
}

}  // namespace

void installDiceBuiltins() { setBuiltinFunction(IdRolldice, builtinRolldice); }

}  // namespace builtins
}  // namespace scrivan
