// The program's one random-number generator: the classic linear congruential generator with results
// 0 to 32767, seeded once from the clock by the program and with fixed seeds by tests.
#pragma once

#include <cstdint>

namespace scrivan {

constexpr int RandomMax = 32767;
constexpr uint32_t RandomMultiplier = 214013;
constexpr uint32_t RandomIncrement = 2531011;

// Restarts the sequence; before any seeding the generator runs as if seeded with 1.
void seedRandom(unsigned seed);
// The next value, 0 to RandomMax.
int nextRandom();

}  // namespace scrivan
