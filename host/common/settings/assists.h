// The assists a player may turn on, for every host: a slower game (the
// machine's time at a fraction of real time), a palette for colour
// vision, and the held key's repeat (its delay and rate, or no repeats at
// all: one press, one step). Their lines in the settings file, read and
// written here; the hosts apply them (the clock, the picture, the
// typematic repeat) and the game never sees them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/common/picture/colour_vision.h"

namespace wumple {

// The game's speed, in per cent of real time: 50 to 100 in steps of 10.
inline constexpr int kSlowestSpeed = 50;
inline constexpr int kFullSpeed = 100;
inline constexpr int kSpeedStep = 10;

struct AssistSettings {
  int speed = kFullSpeed;
  ColourPalette palette = ColourPalette::classic;
  // The held key's first repeat after this many milliseconds, then this
  // many repeats a second; none at all with one_press_one_step.
  int repeat_delay_ms = 500;
  double repeat_rate = 10.9;
  bool one_press_one_step = false;
};

// A speed as written (a whole number of per cent, 50 to 100, a multiple of
// 10), or nothing.
std::optional<int> parse_speed(std::string_view text);
// The speed after `speed` when the player steps it: ten points slower,
// and from the slowest back to full speed.
int next_speed(int speed);

// Applies one assist line ("speed", "palette", "key-repeat-delay",
// "key-repeat-rate", "one-press-one-step"; `name` in lower case): nothing
// when `name` is none of them, else the problem with the value (empty
// when it was good).
std::optional<std::string> apply_assist_setting(AssistSettings& a, std::string_view name, std::string_view value);

// The assists' lines of the first-run file, at their defaults with their
// comments.
std::string assist_settings_text(const AssistSettings& defaults);

// What the window's title adds while an assist that changes what the
// player sees or meets is on: ", speed 70%", ", deutan colours"; empty
// when none is.
std::string assists_in_title(int speed, ColourPalette palette);

}  // namespace wumple
