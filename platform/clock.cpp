// The time of day the game reads for its level clock and seeds, and the
// random numbers of the random levels and the starfield.
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/machine.h"
#include "platform/services.h"

namespace wumple {

namespace {

// The random generator is splitmix64: the state steps by a fixed odd
// constant and each number is a mix of the new state. A fraction takes the
// top 24 bits of the mix, so every value is exact in a float and below 1.
constexpr std::uint64_t kStateStep = 0x9E3779B97F4A7C15ull;
// The state at power-on: every run starts the same sequence.
constexpr std::uint64_t kPowerOnState = 0x5745554D504C4521ull;
// Mixed into a reseed value, so that seed 0 does not give state 0.
constexpr std::uint64_t kSeedSalt = 0xD1B54A32D192ED03ull;

std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

float seconds_since_midnight(Machine& m) {
  const double t = std::fmod(m.time_of_day_at_start + machine_now(m), kSecondsPerDay);
  // Cut to the hundredth; the small allowance keeps 0.07 s from reading
  // as 0.06 when the sum lands a hair below it.
  double hundredths = std::floor(t * 100 + 1e-6);
  if (hundredths >= kSecondsPerDay * 100) hundredths -= kSecondsPerDay * 100;
  return static_cast<float>(hundredths / 100);
}

void reset_random(Machine& m) { m.random_state = kPowerOnState; }

float random_fraction(Machine& m) {
  m.random_state += kStateStep;
  const std::uint64_t top24 = mix(m.random_state) >> 40;
  return static_cast<float>(top24) / 16777216.0f;
}

void reseed(Machine& m, float seed) {
  // The seed's exact bits decide the new state: the same seed, the same
  // sequence.
  m.random_state = mix(std::bit_cast<std::uint32_t>(seed) ^ kSeedSalt);
}

float floor(float value) { return std::floor(value); }

}  // namespace wumple
