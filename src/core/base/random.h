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
// A value drawn uniformly from 0 to bound - 1 (0 for a bound below 2), for bounds above RandomMax + 1
// too: as many draws as the bound needs make one number, and numbers from the uneven rest above the
// last whole multiple of the bound are drawn again.
long long randomBelow(long long bound);

// Where nextRandom takes its values from: the generator, or (tests) a scripted source. Returns the
// source set before; null puts the generator back.
using RandomSource = int (*)();
RandomSource setRandomSource(RandomSource source);

}  // namespace scrivan
