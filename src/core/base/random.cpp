// The shared generator: state = state * 214013 + 2531011 (mod 2^32); the result is bits 16 to 30.
#include "base/random.h"

namespace scrivan {
namespace {

// Draws come from the installed source or, without one, from the built-in state, which a given
// seed makes repeatable. randomBelow joins several draws as digits of one number when the bound
// exceeds a single draw's span. Installing a source leaves the built-in state as it was.
uint32_t randomState = 1;
RandomSource theSource = nullptr;

}  // namespace

void seedRandom(unsigned seed) { randomState = seed; }

RandomSource setRandomSource(RandomSource source) {
    RandomSource previous = theSource;
    theSource = source;
    return previous;
}

long long randomBelow(long long bound) {
    if (bound < 2)
        return 0;
    constexpr long long Span = RandomMax + 1;
    long long range = Span;
    int draws = 1;
    while (range < bound && draws < 4) {
        range *= Span;
        ++draws;
    }
    // Values from the incomplete last block are drawn again, since they would favour small
    // remainders: with a range of 32768 and bound 10 the limit is 32760.
    long long limit = range - range % bound;
    for (;;) {
        long long value = 0;
        for (int i = 0; i < draws; ++i)
            value = value * Span + nextRandom();
        if (value < limit)
            return value % bound;
    }
}

int nextRandom() {
    if (theSource)
        return theSource() & RandomMax;
    randomState = randomState * RandomMultiplier + RandomIncrement;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}

}  // namespace scrivan
