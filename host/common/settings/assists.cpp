// The assists' settings lines: reading them, the commented lines of the
// first-run file, and the note in the window's title.
#include "host/common/settings/assists.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace wumple {

namespace {

// The names are spelled in lower case because apply_assist_setting compares them exactly. The same
// constants write the first-run lines, so a renamed setting changes both there and in the reader.
constexpr const char* kSpeed = "speed";
constexpr const char* kPalette = "palette";
constexpr const char* kRepeatDelay = "key-repeat-delay";
constexpr const char* kRepeatRate = "key-repeat-rate";
constexpr const char* kOnePress = "one-press-one-step";

// The held key's repeat is kept within what a keyboard could give.
constexpr int kShortestDelayMs = 150, kLongestDelayMs = 2000;
constexpr double kSlowestRate = 1.0, kFastestRate = 30.0;

// The whole text must be the number: from_chars skips no blanks and takes no "+", and the check on
// `end` refuses trailing characters. "90" gives 90, while "90ms", "" and a number too large for an
// int give nothing.
std::optional<int> parse_whole(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A decimal number, as "10.9" (not every library has from_chars for them).
std::optional<double> parse_decimal(std::string_view text) {
  // strtod needs a terminated string, which a view does not promise, hence the copy.
  const std::string s(text);
  // strtod would skip leading blanks by itself, so they are refused here. Empty text has to be
  // refused too: its `end` would equal the end of the string and it would pass as 0.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(s.c_str(), &end);
  // strtod also reads "inf" and "nan", and gives infinity on overflow; isfinite turns all of these
  // away.
  if (end != s.c_str() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<bool> parse_yes_no(std::string_view text) {
  std::string v;
  for (char c : text) v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (v == "yes" || v == "on" || v == "true") return true;
  if (v == "no" || v == "off" || v == "false") return false;
  return std::nullopt;
}

std::string rate_text(double rate) {
  char text[32];
  // %g drops trailing zeros, so 10.9 is written "10.9" and 30.0 is written "30", where
  // std::to_string would give "10.900000".
  std::snprintf(text, sizeof text, "%g", rate);
  return text;
}

}  // namespace

std::optional<int> parse_speed(std::string_view text) {
  // One percent sign at the end is optional: "70%" and "70" both give 70. "%" alone leaves empty
  // text, which parse_whole refuses.
  if (!text.empty() && text.back() == '%') text.remove_suffix(1);
  const std::optional<int> v = parse_whole(text);
  // Both ends are allowed. 75 lies within the range but leaves 5 when divided by the step of 10,
  // so it is refused.
  if (!v || *v < kSlowestSpeed || *v > kFullSpeed || *v % kSpeedStep != 0) return std::nullopt;
  return v;
}

// From 70 this gives 60; from 50 the next step would be 40, below the slowest, so it wraps to 100.
int next_speed(int speed) { return speed - kSpeedStep < kSlowestSpeed ? kFullSpeed : speed - kSpeedStep; }

// The result has three states: nothing means the name belongs to someone else, an empty string
// means the value was applied, and other text is the message for the player. Each value is checked
// before it is stored, so a refused one leaves `a` as it was.
std::optional<std::string> apply_assist_setting(AssistSettings& a, std::string_view name, std::string_view value) {
  const std::string v(value);
  if (name == kSpeed) {
    const std::optional<int> speed = parse_speed(value);
    // The allowed speeds are spelled out here, so a change to kSlowestSpeed, kFullSpeed or
    // kSpeedStep needs this text changed too.
    if (!speed) return "speed must be 50, 60, 70, 80, 90 or 100 (per cent), not \"" + v + "\"";
    a.speed = *speed;
    return "";
  }
  if (name == kPalette) {
    const std::optional<ColourPalette> p = parse_palette(value);
    if (!p) return "palette must be classic, protan, deutan or tritan, not \"" + v + "\"";
    a.palette = *p;
    return "";
  }
  if (name == kRepeatDelay) {
    const std::optional<int> ms = parse_whole(value);
    if (!ms || *ms < kShortestDelayMs || *ms > kLongestDelayMs) {
      return "key-repeat-delay must be a whole number of milliseconds from " + std::to_string(kShortestDelayMs) +
             " to " + std::to_string(kLongestDelayMs) + ", not \"" + v + "\"";
    }
    a.repeat_delay_ms = *ms;
    return "";
  }
  if (name == kRepeatRate) {
    const std::optional<double> rate = parse_decimal(value);
    if (!rate || !(*rate >= kSlowestRate && *rate <= kFastestRate)) {
      return "key-repeat-rate must be repeats a second from 1 to 30, not \"" + v + "\"";
    }
    a.repeat_rate = *rate;
    return "";
  }
  if (name == kOnePress) {
    const std::optional<bool> on = parse_yes_no(value);
    if (!on) return std::string(kOnePress) + " must be yes or no, not \"" + v + "\"";
    a.one_press_one_step = *on;
    return "";
  }
  // Not a problem in itself: the caller decides what an unknown name means.
  return std::nullopt;
}

// These lines are read back at later starts, so each value must be written in a form that
// apply_assist_setting accepts.
std::string assist_settings_text(const AssistSettings& d) {
  std::string t;
  t += "# Assists. The game's speed in per cent, 50 to 100 in steps of 10: the\n";
  t += "# whole game (the worm, the band, the level clock, the music) runs slower\n";
  t += "# (F8 steps it while you play; remembered when you change it).\n";
  t += std::string(kSpeed) + " = " + std::to_string(d.speed) + "\n";
  t += "# Colours for colour vision: classic (the game's own), protan or deutan\n";
  t += "# (red-green), tritan (blue-yellow).\n";
  t += std::string(kPalette) + " = " + palette_name(d.palette) + "\n";
  // This comment ends in "..." and the one for the rate goes on from it, so the two settings must
  // stay next to each other.
  t += "# A held key repeats after this many milliseconds (150 to 2000) ...\n";
  t += std::string(kRepeatDelay) + " = " + std::to_string(d.repeat_delay_ms) + "\n";
  t += "# ... and then this many times a second (1 to 30).\n";
  t += std::string(kRepeatRate) + " = " + rate_text(d.repeat_rate) + "\n";
  t += "# One press, one step: a held key does not repeat. yes or no.\n";
  t += std::string(kOnePress) + " = " + (d.one_press_one_step ? "yes" : "no") + "\n";
  return t;
}

// Each part brings its own leading comma, so the result can be appended straight to a title: 70
// with the deutan palette gives ", speed 70%, deutan colours".
std::string assists_in_title(int speed, ColourPalette palette) {
  std::string t;
  if (speed != kFullSpeed) t += ", speed " + std::to_string(speed) + "%";
  if (palette != ColourPalette::classic) t += ", " + palette_name(palette) + " colours";
  return t;
}

}  // namespace wumple
