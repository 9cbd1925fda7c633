// The random level generator: writes "ran.iso", a board of 639 tile codes
// and the end marker, seeded afresh from the time of day so that every
// random attempt meets a new board. It never writes path or gaps.
#include <array>

#include "level/level.h"
#include "platform/services.h"

namespace wumple {
namespace {

// The tile code for each whole random number 0 to 12: grass 6 times in 13,
// gravel 3, water 2, lava 2.
constexpr std::array<const char*, 13> kRandomCodes = {
    "4",  // 0: lava
    "2",  // 1: grass
    "1",  // 2: water
    "2",  // 3: grass
    "7",  // 4: gravel
    "2",  // 5: grass
    "2",  // 6: grass
    "2",  // 7: grass
    "2",  // 8: grass
    "4",  // 9: lava
    "1",  // 10: water
    "7",  // 11: gravel
    "7",  // 12: gravel
};

// 20 rows of 32; the last item is the end marker.
constexpr int kRandomItems = 640;

}  // namespace

void generate_random_level(Machine& m) {
  reseed(m, seconds_since_midnight(m));
  open_for_writing(m, kRandomLevelFile);
  for (int n = 1; n <= kRandomItems; ++n) {
    const float r = wumple::floor(static_cast<float>(kRandomCodes.size()) * random_fraction(m));
    const char* item = kRandomCodes.at(static_cast<std::size_t>(r));
    // The last number is drawn all the same, so what comes after (the
    // starfield) sees the same sequence.
    if (n == kRandomItems) item = kEndMarker;
    write_line(m, item);
  }
  close_files(m);
}

}  // namespace wumple
