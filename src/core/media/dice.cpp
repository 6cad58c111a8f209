// Dice expressions: terms, operators from left to right without precedence, repetitions, unique
// draws and playing cards, with every die and card recorded in the roll's set.
#include "media/dice.h"

#include <algorithm>
#include <vector>

#include "base/host.h"
#include "base/message_style.h"
#include "base/messages.h"
#include "base/random.h"
#include "formula/builtins.h"

namespace scrivan {
namespace {

constexpr const char* IllegalExpression = "Illegal Die Specification";

struct DieSize {
    int32_t sides = 6;
    int32_t offset = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Signed 32-bit arithmetic that wraps instead of overflowing.
int32_t wrapped(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

bool fail(const char* caption, const char* text) {
    showMessageBox(caption, MsgIconWarning, "%s", text);
    return false;
}

class DiceEvaluation {
public:
    DiceEvaluation(std::string_view expression, DiceSet* set) : set_(set) {
        for (char c : expression)
            if (c != ' ')
                spec_ += c;
    }

    // The expression from `from` on, appended to out; false after a message.
    bool evaluate(size_t from, int depth, std::string& out);

private:
    char at(size_t i) const { return i < spec_.size() ? spec_[i] : '\0'; }
    bool number(size_t& i, int32_t& value);
    bool dieSize(size_t& i, DieSize& size);
    bool term(size_t& i, int32_t& value);
    bool keepBest(size_t& i, int32_t keep, int32_t& value);
    bool rollDice(size_t& i, int32_t count, int32_t& value);
    bool choose(int32_t count, DieSize size, bool card, int32_t& total, std::string* names);
    bool refuseChoice(int32_t count, DieSize size);
    bool operation(char sign, size_t& i, int32_t& value);
    bool repeat(size_t i, int depth, int32_t count, std::string& out);
    bool spend(int64_t work);
    void record(int32_t sides, int32_t offset, int32_t value, bool card) {
        if (set_)
            addDieRoll(*set_, sides, offset, value, card);
    }
    void separate(std::string& out) {
        out += "; ";
        record(SeparatorSides, 0, 0, false);
    }

    std::string spec_;
    DiceSet* set_;
    int64_t work_ = 0;
    // Whether each kind of choose fault was shown: one message of a kind per expression, however
    // many repetitions or terms meet it.
    bool rangeFaultShown_ = false;
    bool countFaultShown_ = false;
};

bool DiceEvaluation::spend(int64_t work) {
    work_ += work;
    if (work_ <= MaxDiceWork)
        return true;
    showMessageBox("Too Many Dice", MsgIconWarning, "The expression asks for more than %lld dice and repetitions.",
                   static_cast<long long>(MaxDiceWork));
    return false;
}

// A run of digits; none reads as 0.
bool DiceEvaluation::number(size_t& i, int32_t& value) {
    value = 0;
    for (; isDigit(at(i)); ++i) {
        value = value * 10 + (at(i) - '0');
        if (value > MaxDieValue)
            return fail("Number Too Large", "Die values cannot be greater than 32767.");
    }
    return true;
}

// "0" is 0 to 9, each further "0" ten times as many faces, digits after the zeros the sides with
// the lowest face 0; digits alone are the sides (1 being a coin); "F" a fudge die; else a d6.
bool DiceEvaluation::dieSize(size_t& i, DieSize& size) {
    size = DieSize{};
    char c = lower(at(i));
    if (c == '0') {
        size = DieSize{10, -1};
        for (++i; at(i) == '0'; ++i) {
            size.sides *= 10;
            if (size.sides > MaxDieValue)
                return fail("Number Too Large", "Die values cannot be greater than 32767.");
        }
        if (isDigit(at(i)))
            return number(i, size.sides);
    } else if (isDigit(c)) {
        if (!number(i, size.sides))
            return false;
        if (size.sides == 1)
            size = DieSize{2, -1};
    } else if (c == 'f') {
        size = DieSize{3, -2};
        ++i;
    }
    return true;
}

// "N:MdS": the best N of M dice, all M recorded from the highest down.
bool DiceEvaluation::keepBest(size_t& i, int32_t keep, int32_t& value) {
    int32_t count = 0;
    if (!number(++i, count))
        return false;
    if (lower(at(i)) != 'd')
        return fail(IllegalExpression, "Die size missing after dice to total and dice to roll.");
    DieSize size;
    if (!dieSize(++i, size))
        return false;
    if (count > MaxKeepBestDice)
        return fail("Too Many Dice", "More than 1000 dice may not be rolled.");
    if (count < keep)
        return fail(IllegalExpression, "Number of dice to total is greater than dice rolled.");
    if (!spend(count))
        return false;
    std::vector<int32_t> dice;
    value = rollDiceKeepBest(keep, count, size.sides, size.offset, &dice);
    for (int32_t die : dice)
        record(size.sides, size.offset, die, false);
    return true;
}

// "NdS", then "!T" (the dice showing T or more), "~V" (the dice showing V) or the sum.
bool DiceEvaluation::rollDice(size_t& i, int32_t count, int32_t& value) {
    DieSize size;
    if (!dieSize(++i, size) || !spend(count))
        return false;
    std::vector<int32_t> dice;
    for (int32_t n = 0; n < count; ++n) {
        dice.push_back(nextRandom() % size.sides + size.offset + 1);
        record(size.sides, size.offset, dice.back(), false);
    }
    char suffix = at(i);
    int32_t mark = 0;
    if ((suffix == '!' || suffix == '~') && !number(++i, mark))
        return false;
    int64_t total = 0;
    for (int32_t die : dice)
        total += suffix == '!' ? (die >= mark) : suffix == '~' ? (die == mark) : die;
    value = wrapped(total);
    return true;
}

// A range above the limit or a count above the range: the message, once per kind and expression.
bool DiceEvaluation::refuseChoice(int32_t count, DieSize size) {
    bool tooLarge = size.sides > MaxChooseRange;
    if (!tooLarge && count <= size.sides)
        return false;
    bool& shown = tooLarge ? rangeFaultShown_ : countFaultShown_;
    if (!shown)
        showMessageBox(tooLarge ? "Range Too Large" : "Inconsistent Values", MsgIconWarning,
                       "The choose specification %dc%d is illegal. %s", count, size.sides,
                       tooLarge ? "The limit on the range is 1000." : "The number to choose is greater than the range.");
    shown = true;
    return true;
}

// Draws count distinct values of the die size's range and totals them; with names, each value's
// name joins them, "," between. A refused choice draws nothing and counts 0.
bool DiceEvaluation::choose(int32_t count, DieSize size, bool card, int32_t& total, std::string* names) {
    total = 0;
    if (refuseChoice(count, size) || count <= 0)
        return true;
    // Filling the pool is work too, so that many small draws from a large range stay bounded.
    if (!spend(int64_t{count} + size.sides))
        return false;
    std::vector<int32_t> pool(static_cast<size_t>(size.sides));
    for (size_t n = 0; n < pool.size(); ++n)
        pool[n] = static_cast<int32_t>(n) + 1;
    int64_t sum = 0;
    for (int32_t n = 0; n < count; ++n) {
        size_t index = static_cast<size_t>(nextRandom()) % pool.size();
        int32_t value = size.offset + pool[index];
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
        record(size.sides, size.offset, value, card);
        sum += value;
        if (names)
            *names += (n > 0 ? "," : "") + dieFaceText(size.sides, size.offset, value, card);
    }
    total = wrapped(sum);
    return true;
}

bool DiceEvaluation::term(size_t& i, int32_t& value) {
    int32_t n = 0;
    if (!number(i, n))
        return false;
    switch (lower(at(i))) {
    case ':': return keepBest(i, n, value);
    case 'd': return rollDice(i, n == 0 ? 1 : n, value);
    case 'c': {
        DieSize size;
        return dieSize(++i, size) && choose(n == 0 ? 1 : n, size, false, value, nullptr);
    }
    default: value = n; return true;
    }
}

// An arithmetic or comparing sign at i and the term after it.
bool DiceEvaluation::operation(char sign, size_t& i, int32_t& value) {
    char second = at(i + 1);
    bool twoSigns = (sign == '>' && second == '=') || (sign == '<' && (second == '=' || second == '>'));
    i += twoSigns ? 2 : 1;
    int32_t right = 0;
    if (!term(i, right))
        return false;
    switch (sign) {
    case '+': value = wrapped(int64_t{value} + right); break;
    case '-': value = wrapped(int64_t{value} - right); break;
    case 'x': value = wrapped(int64_t{value} * right); break;
    case '>': value = twoSigns ? value >= right : value > right; break;
    case '<': value = !twoSigns ? value < right : second == '=' ? value <= right : value != right; break;
    case '=': value = value == right; break;
    default: value = value != right; break;  // '#'
    }
    return true;
}

// "N * rest": the rest evaluated N times afresh, the results joined with ",".
bool DiceEvaluation::repeat(size_t i, int depth, int32_t count, std::string& out) {
    if (depth >= MaxRepeatNesting)
        return fail(IllegalExpression, "Repetitions are nested too deeply.");
    int64_t restLength = std::max<int64_t>(1, static_cast<int64_t>(spec_.size()) - static_cast<int64_t>(i));
    for (int32_t n = 0; n < count; ++n) {
        if (!spend(restLength))
            return false;
        if (n > 0)
            out += ',';
        if (!evaluate(i, depth + 1, out))
            return false;
    }
    return true;
}

bool DiceEvaluation::evaluate(size_t from, int depth, std::string& out) {
    size_t i = from;
    int32_t value = 0;
    if (!term(i, value))
        return false;
    for (;;) {
        char sign = lower(at(i));
        switch (sign) {
        case '+': case '-': case 'x': case '>': case '<': case '=': case '#':
            if (!operation(sign, i, value))
                return false;
            continue;
        case ';':
            out += formatText("%d", value);
            separate(out);
            if (!term(++i, value))
                return false;
            continue;
        case '*': return repeat(i + 1, depth, value, out);
        case 'u':
        case 'p': {
            DieSize size;
            int32_t drawn = 0;
            if (!dieSize(++i, size) || !choose(value, size, sign == 'p', drawn, &out))
                return false;
            if (i >= spec_.size())
                return true;
            if (at(i) == ';')
                ++i;
            separate(out);
            if (!term(i, value))
                return false;
            continue;
        }
        default: break;  // the end, or a sign that ends the expression
        }
        out += formatText("%d", value);
        return true;
    }
}

}  // namespace

bool rollDice(std::string_view expression, std::string* result, DiceSet* set) {
    result->clear();
    DiceEvaluation evaluation(expression, set);
    return evaluation.evaluate(0, 0, *result);
}

bool rollDice(std::string_view expression, std::string* result) { return rollDice(expression, result, nullptr); }

void scriptRollDice(std::string_view expression, std::string* result) {
    if (host().rollInDieRoller(std::string(expression), result))
        return;
    std::string text;
    if (rollDice(expression, &text) && !text.empty())
        *result = std::move(text);
}

std::string dieFaceText(int32_t sides, int32_t offset, int32_t value, bool card) {
    if (card) {
        static constexpr const char* Ranks[] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
        int64_t deck = std::min(sides, 54);
        if (deck <= 0)
            return "J";
        int64_t position = int64_t{value} - offset;
        if (position < 1 || position > deck)
            position = ((position - 1) % deck + deck) % deck + 1;
        int64_t extra = deck % 4;
        int64_t perSuit = (deck - extra) / 4;
        if (position > 4 * perSuit)
            return extra <= 1 ? std::string("J") : formatText("J%lld", static_cast<long long>(position - 4 * perSuit));
        int64_t rank = 13 - perSuit + (position - 1) % perSuit;
        return formatText("%s%c", Ranks[rank], "SCHD"[(position - 1) / perSuit]);
    }
    if (sides == 3 && offset == -2)
        return value < 0 ? "-" : value == 0 ? "0" : "+";
    return formatText("%d", value);
}

}  // namespace scrivan
