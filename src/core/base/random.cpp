// The shared generator: state = state * 214013 + 2531011 (mod 2^32); the result is bits 16 to 30.
#include "base/random.h"

namespace scrivan {
namespace {

uint32_t randomState = 1;

}  // namespace

void seedRandom(unsigned seed) { randomState = seed; }

int nextRandom() {
    randomState = randomState * RandomMultiplier + RandomIncrement;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}

}  // namespace scrivan
