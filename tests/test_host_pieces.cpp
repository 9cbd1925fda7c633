// The pieces every host shares, without a display: the key names, the key
// map, the typematic repeat, the scaler and the picture in a window's
// pixels, and the refresh-grid present schedule with its log; the window's
// pause clock, volume, title, words and what its inputs do.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "host/common/input/key_map.h"
#include "host/common/picture/overlay.h"
#include "host/common/clock/pause_clock.h"
#include "host/common/input/key_repeat.h"
#include "host/common/picture/present_schedule.h"
#include "host/common/picture/scaler.h"
#include "host/common/sound/volume.h"
#include "host/common/input/window_inputs.h"
#include "host/common/picture/screen_shots.h"
#include "host/common/picture/window_title.h"
#include "host/common/settings/assists.h"
#include "platform/key_names.h"
#include "test_support.h"

namespace wumple {
namespace {

using Chars = std::optional<std::string>;

std::string extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// ---------------------------------------------------------------------------
// Key names

TEST(KeyNames, EveryNameGivesItsKeyStringAndBack) {
  struct Case {
    const char* name;
    std::string chars;
  };
  const Case cases[] = {
      {"esc", "\x1b"},
      {"space", " "},
      {"enter", "\r"},
      {"up", extended(72)},
      {"down", extended(80)},
      {"left", extended(75)},
      {"right", extended(77)},
      {"shift", ""},  // a press that gives no key
      {"p", "p"},     // a printable character is its own name
      {"P", "P"},
      {"1", "1"},
      {"!", "!"},
      {"~", "~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_named(c.name), Chars(c.chars)) << c.name;
    EXPECT_EQ(key_name(c.chars), Chars(c.name)) << c.name;
  }
}

TEST(KeyNames, NoNameForAnythingElse) {
  for (const char* name : {"", " ", "Esc", "ESC", "ctrl", "pp", "escape", "\x7f", "\t", "\xe9"}) {
    EXPECT_EQ(key_named(name), std::nullopt) << "'" << name << "'";
  }
  for (const std::string& chars : {extended(71), std::string("\t"), std::string("\b"), std::string("ab"),
                                   std::string("\x01"), std::string("\x7f")}) {
    EXPECT_EQ(key_name(chars), std::nullopt);
  }
}

// ---------------------------------------------------------------------------
// Key map

HostKey named(NamedKey k, KeyModifiers mods = {}) { return {k, 0, mods}; }
HostKey typed(char c, KeyModifiers mods = {}) { return {NamedKey::none, c, mods}; }

constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kCaps{.caps_lock = true};
constexpr KeyModifiers kShiftCaps{.shift = true, .caps_lock = true};
constexpr KeyModifiers kCtrl{.ctrl = true};
constexpr KeyModifiers kCtrlShift{.shift = true, .ctrl = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kNum{.num_lock = true};
constexpr KeyModifiers kNumShift{.shift = true, .num_lock = true};

// The PC keyboard's scan codes as the system's own key tables give them,
// so that the key map is checked against a source other than itself: the
// Linux input event codes number the keys of the PC's base block as its
// first scan code set does (Esc 1, Tab 15, F1 59 to F10 68, the keypad's
// 7 8 9 from 71 to its . at 83), and the X server's evdev key codes are
// those plus 8. Each table read must agree with the other.
class SystemScanCodes {
 public:
  SystemScanCodes() {
    read("/usr/include/linux/input-event-codes.h", std::regex(R"(^#define\s+KEY_(\w+)\s+(\d+)\b)"), 0, linux_);
    read("/usr/share/X11/xkb/keycodes/evdev", std::regex(R"(^\s*<(\w+)>\s*=\s*(\d+)\s*;)"), 8, xkb_);
  }
  bool available() const { return !linux_.empty() || !xkb_.empty(); }
  // The scan code of a key, by its name in the Linux table and in X's.
  std::optional<int> scan(const std::string& linux_name, const std::string& xkb_name) const {
    const auto l = linux_.find(linux_name);
    const auto x = xkb_.find(xkb_name);
    if (l != linux_.end() && x != xkb_.end()) {
      EXPECT_EQ(l->second, x->second) << linux_name << " and <" << xkb_name << "> disagree";
    }
    if (l != linux_.end()) return l->second;
    if (x != xkb_.end()) return x->second;
    ADD_FAILURE() << "neither key table has " << linux_name << " or <" << xkb_name << ">";
    return std::nullopt;
  }

 private:
  static void read(const char* path, const std::regex& line_pattern, int offset, std::map<std::string, int>& out) {
    std::ifstream in(path);
    std::smatch m;
    for (std::string line; std::getline(in, line);) {
      if (std::regex_search(line, m, line_pattern)) out.emplace(m[1].str(), std::stoi(m[2].str()) - offset);
    }
  }
  std::map<std::string, int> linux_, xkb_;
};

// The grey keys send the scan code of the keypad key they double as, after
// a prefix the game never sees: Up is the keypad's 8, Delete its period.
// F11 and F12, which the first keyboards lacked, have codes of the BIOS's
// own (0x85 and 0x86) rather than their scan codes; F11 is the window's.
TEST(KeyMap, ExtendedKeysGiveCharacterZeroAndTheirScanCodeWhateverIsHeld) {
  const SystemScanCodes codes;
  if (!codes.available()) GTEST_SKIP() << "no key table of the system's to check against";
  struct Case {
    NamedKey key;
    const char* linux_name;
    const char* xkb_name;
  };
  const Case cases[] = {
      {NamedKey::up, "KP8", "KP8"},          {NamedKey::down, "KP2", "KP2"},
      {NamedKey::left, "KP4", "KP4"},        {NamedKey::right, "KP6", "KP6"},
      {NamedKey::home, "KP7", "KP7"},        {NamedKey::end, "KP1", "KP1"},
      {NamedKey::page_up, "KP9", "KP9"},     {NamedKey::page_down, "KP3", "KP3"},
      {NamedKey::insert, "KP0", "KP0"},      {NamedKey::delete_key, "KPDOT", "KPDL"},
      {NamedKey::f1, "F1", "FK01"},          {NamedKey::f2, "F2", "FK02"},
      {NamedKey::f3, "F3", "FK03"},          {NamedKey::f4, "F4", "FK04"},
      {NamedKey::f5, "F5", "FK05"},          {NamedKey::f6, "F6", "FK06"},
      {NamedKey::f7, "F7", "FK07"},          {NamedKey::f8, "F8", "FK08"},
      {NamedKey::f9, "F9", "FK09"},          {NamedKey::f10, "F10", "FK10"},
  };
  for (const Case& c : cases) {
    const std::optional<int> scan = codes.scan(c.linux_name, c.xkb_name);
    if (!scan) continue;
    for (const KeyModifiers& mods : {KeyModifiers{}, kShift, kCtrl, kAlt, kCaps, kNum}) {
      EXPECT_EQ(game_key(named(c.key, mods)), Chars(extended(*scan))) << c.linux_name << " scan " << *scan;
    }
  }
  constexpr int kBiosF12 = 0x86;
  EXPECT_EQ(game_key(named(NamedKey::f12)), Chars(extended(kBiosF12)));
  EXPECT_EQ(game_key(named(NamedKey::f12, kShift)), Chars(extended(kBiosF12)));
  // Shift+Tab is Tab's own scan code.
  if (const std::optional<int> tab = codes.scan("TAB", "TAB")) {
    EXPECT_EQ(game_key(named(NamedKey::tab, kShift)), Chars(extended(*tab)));
  }
  // The arrows are the strings the key names give.
  EXPECT_EQ(game_key(named(NamedKey::up)), Chars(std::string(kKeyUp)));
  EXPECT_EQ(game_key(named(NamedKey::down)), Chars(std::string(kKeyDown)));
  EXPECT_EQ(game_key(named(NamedKey::left)), Chars(std::string(kKeyLeft)));
  EXPECT_EQ(game_key(named(NamedKey::right)), Chars(std::string(kKeyRight)));
}

TEST(KeyMap, ControlKeysShiftAloneAndTheKeysThatGiveNothing) {
  struct Case {
    HostKey key;
    Chars chars;
  };
  const Case cases[] = {
      {named(NamedKey::escape), "\x1b"},
      {named(NamedKey::escape, kCtrlShift), "\x1b"},
      {named(NamedKey::enter), "\r"},
      {named(NamedKey::enter, kAlt), "\r"},  // the window takes it first
      {named(NamedKey::keypad_enter), "\r"},
      {named(NamedKey::backspace), "\b"},
      {named(NamedKey::backspace, kShift), "\b"},
      {named(NamedKey::tab), "\t"},
      {named(NamedKey::shift), ""},
      {named(NamedKey::shift, kCtrl), ""},
      {named(NamedKey::f11), std::nullopt},
      {named(NamedKey::none), std::nullopt},
      {typed('\x7f'), std::nullopt},
      {typed('\x1f'), std::nullopt},
      {typed('\xe9'), std::nullopt},
      {{NamedKey::up, 'a', {}}, extended(72)},  // a named key's character is not read
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game_key(c.key), c.chars) << "key " << static_cast<int>(c.key.named) << " '" << c.key.character << "'";
  }
}

TEST(KeyMap, LettersFollowShiftCapsLockAndCtrl) {
  struct Case {
    char letter;
    KeyModifiers mods;
    Chars chars;
  };
  const Case cases[] = {
      {'a', {}, "a"},
      {'a', kShift, "A"},
      {'a', kCaps, "A"},
      {'a', kShiftCaps, "a"},
      {'q', kShift, "Q"},
      {'z', kCaps, "Z"},
      {'p', kNum, "p"},
      {'a', kCtrl, "\x01"},
      {'a', kCtrlShift, "\x01"},
      {'z', kCtrl, "\x1a"},
      {'a', kAlt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(game_key(typed(c.letter, c.mods)), c.chars) << c.letter;
  }
}

TEST(KeyMap, OtherPrintableKeysFollowAUsKeyboardsShiftAndNotCapsLock) {
  const std::string unshifted = "1234567890-=[]\\;',./`";
  const std::string shifted = "!@#$%^&*()_+{}|:\"<>?~";
  ASSERT_EQ(unshifted.size(), shifted.size());
  for (std::size_t i = 0; i < unshifted.size(); ++i) {
    const char c = unshifted[i];
    EXPECT_EQ(game_key(typed(c)), Chars(std::string(1, c))) << c;
    EXPECT_EQ(game_key(typed(c, kShift)), Chars(std::string(1, shifted[i]))) << c;
    EXPECT_EQ(game_key(typed(c, kShiftCaps)), Chars(std::string(1, shifted[i]))) << c;
    EXPECT_EQ(game_key(typed(c, kCaps)), Chars(std::string(1, c))) << c;
    EXPECT_EQ(game_key(typed(c, kCtrl)), std::nullopt) << c;
    EXPECT_EQ(game_key(typed(c, kAlt)), std::nullopt) << c;
  }
  EXPECT_EQ(game_key(typed(' ')), Chars(" "));
  EXPECT_EQ(game_key(typed(' ', kShift)), Chars(" "));
}

TEST(KeyMap, TheKeypadGivesDigitsWithNumLockElseTheKeysItDoublesAs) {
  const SystemScanCodes codes;
  if (!codes.available()) GTEST_SKIP() << "no key table of the system's to check against";
  struct Case {
    NamedKey key;
    char digit;
    const char* linux_name;  // and X's; nullptr: the key gives nothing without Num Lock
    const char* xkb_name;
  };
  const Case cases[] = {
      {NamedKey::keypad_0, '0', "KP0", "KP0"},  // Ins
      {NamedKey::keypad_1, '1', "KP1", "KP1"},  // End
      {NamedKey::keypad_2, '2', "KP2", "KP2"},  // Down
      {NamedKey::keypad_3, '3', "KP3", "KP3"},  // Page Down
      {NamedKey::keypad_4, '4', "KP4", "KP4"},  // Left
      {NamedKey::keypad_5, '5', nullptr, nullptr},
      {NamedKey::keypad_6, '6', "KP6", "KP6"},  // Right
      {NamedKey::keypad_7, '7', "KP7", "KP7"},  // Home
      {NamedKey::keypad_8, '8', "KP8", "KP8"},  // Up
      {NamedKey::keypad_9, '9', "KP9", "KP9"},  // Page Up
      {NamedKey::keypad_period, '.', "KPDOT", "KPDL"},  // Del
  };
  for (const Case& c : cases) {
    Chars without_num_lock;
    if (c.linux_name) {
      const std::optional<int> scan = codes.scan(c.linux_name, c.xkb_name);
      if (!scan) continue;
      without_num_lock = extended(*scan);
    }
    const Chars digit = std::string(1, c.digit);
    EXPECT_EQ(game_key(named(c.key, kNum)), digit) << c.digit;
    EXPECT_EQ(game_key(named(c.key, kShift)), digit) << c.digit;  // Shift turns Num Lock round
    EXPECT_EQ(game_key(named(c.key)), without_num_lock) << c.digit;
    EXPECT_EQ(game_key(named(c.key, kNumShift)), without_num_lock) << c.digit;
  }
  EXPECT_EQ(game_key(named(NamedKey::keypad_divide)), Chars("/"));
  EXPECT_EQ(game_key(named(NamedKey::keypad_multiply, kShift)), Chars("*"));
  EXPECT_EQ(game_key(named(NamedKey::keypad_minus, kNum)), Chars("-"));
  EXPECT_EQ(game_key(named(NamedKey::keypad_plus)), Chars("+"));
}

TEST(KeyMap, F11AndAltEnterToggleFullscreen) {
  EXPECT_TRUE(toggles_fullscreen(named(NamedKey::f11)));
  EXPECT_TRUE(toggles_fullscreen(named(NamedKey::f11, kShift)));
  EXPECT_TRUE(toggles_fullscreen(named(NamedKey::enter, kAlt)));
  EXPECT_TRUE(toggles_fullscreen(named(NamedKey::keypad_enter, kAlt)));
  EXPECT_FALSE(toggles_fullscreen(named(NamedKey::enter)));
  EXPECT_FALSE(toggles_fullscreen(named(NamedKey::f12)));
  EXPECT_FALSE(toggles_fullscreen(typed('a', kAlt)));
}

// ---------------------------------------------------------------------------
// Typematic repeat

TEST(KeyRepeat, AHeldKeyRepeatsAfterHalfASecondThenAbout10Point9ASecond) {
  // A host that looks every millisecond, holding for `held` seconds.
  struct Case {
    double held;
    int repeats;
  };
  const Case cases[] = {{0.4, 0}, {0.5, 1}, {0.55, 1}, {0.6, 2}, {1.0, 6}, {2.0, 17}};
  for (const Case& c : cases) {
    KeyRepeat repeat;
    const double start = 10.0;
    repeat.press(30, typed('a'), start);
    std::vector<double> at;
    for (int ms = 0; ms <= static_cast<int>(std::lround(c.held * 1000)); ++ms) {
      const double now = start + ms / 1000.0;
      if (repeat.due(now)) at.push_back(now - start);
    }
    ASSERT_EQ(static_cast<int>(at.size()), c.repeats) << "held " << c.held;
    for (std::size_t k = 0; k < at.size(); ++k) {
      EXPECT_NEAR(at[k], KeyRepeat::kDelay + static_cast<double>(k) / 10.9, 0.0011) << "repeat " << k;
    }
  }
}

TEST(KeyRepeat, ThePlayersDelayAndRateOrNoRepeatsAtAll) {
  // The settings' timing, held for `held` seconds by a host that looks
  // every millisecond: the repeats' moments after the press.
  struct Case {
    int delay_ms;
    double rate;
    bool one_press;
    double held;
    std::vector<double> at;
  };
  const Case cases[] = {
      {500, 10.9, false, 0.65, {0.5, 0.5 + 1 / 10.9}},  // the defaults are the PC's
      {1000, 10.9, false, 1.15, {1.0, 1.0 + 1 / 10.9}},
      {250, 4, false, 1.0, {0.25, 0.5, 0.75, 1.0}},
      {500, 10.9, true, 3.0, {}},  // one press, one step
  };
  for (const Case& c : cases) {
    KeyRepeat repeat(repeat_timing(c.delay_ms, c.rate, c.one_press));
    repeat.press(30, typed('a'), 10.0);
    if (c.one_press) {
      EXPECT_EQ(repeat.next_due(), HUGE_VAL);
    }
    std::vector<double> at;
    for (int ms = 0; ms <= static_cast<int>(std::lround(c.held * 1000)); ++ms) {
      if (repeat.due(10.0 + ms / 1000.0)) at.push_back(ms / 1000.0);
    }
    ASSERT_EQ(at.size(), c.at.size()) << "delay " << c.delay_ms << " rate " << c.rate;
    for (std::size_t k = 0; k < at.size(); ++k) EXPECT_NEAR(at[k], c.at[k], 0.0011) << "repeat " << k;
  }
}

TEST(KeyRepeat, PressReleaseAndLateLooks) {
  KeyRepeat repeat;
  EXPECT_EQ(repeat.next_due(), HUGE_VAL);
  EXPECT_FALSE(repeat.due(100));

  // The repeat gives the held key, with the modifiers of its press.
  repeat.press(4, typed('a', kShift), 1.0);
  EXPECT_DOUBLE_EQ(repeat.next_due(), 1.5);
  EXPECT_FALSE(repeat.due(1.4999));
  const std::optional<HostKey> key = repeat.due(1.5);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->character, 'a');
  EXPECT_TRUE(key->mods.shift);
  EXPECT_DOUBLE_EQ(repeat.next_due(), 1.5 + KeyRepeat::kInterval);

  // A host that looks late gets one repeat, not the ones it missed, and
  // the next is an interval later.
  EXPECT_TRUE(repeat.due(3.0));
  EXPECT_FALSE(repeat.due(3.0));
  EXPECT_DOUBLE_EQ(repeat.next_due(), 3.0 + KeyRepeat::kInterval);

  // Another key's release leaves it; its own ends it.
  repeat.release(5);
  EXPECT_TRUE(repeat.due(4.0));
  repeat.release(4);
  EXPECT_EQ(repeat.next_due(), HUGE_VAL);
  EXPECT_FALSE(repeat.due(10.0));

  // A new press takes over, with its own delay; stop ends any repeat.
  repeat.press(4, typed('a'), 20.0);
  repeat.press(7, named(NamedKey::up), 20.4);
  EXPECT_FALSE(repeat.due(20.5));
  const std::optional<HostKey> up = repeat.due(20.9);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->named, NamedKey::up);
  repeat.release(4);
  EXPECT_LT(repeat.next_due(), HUGE_VAL);
  repeat.stop();
  EXPECT_FALSE(repeat.due(30.0));
}

// ---------------------------------------------------------------------------
// Scaler

TEST(Scaler, TapsCoverEverySourcePixelEvenlyWithAtMostOneBlendedPixelBetweenTwo) {
  struct Case {
    int source, target;
  };
  const Case cases[] = {
      {320, 960},   // the play screen's columns at the default size
      {200, 720},   // its rows
      {640, 960},   // the text screen's
      {350, 720},
      {320, 320},   // one to one
      {200, 201},
      {350, 500},
      {200, 1080},  // fullscreen
      {640, 1437},
      {640, 480},   // a window smaller than the screen
  };
  for (const Case& c : cases) {
    const std::vector<Tap> taps = make_taps(c.source, c.target);
    ASSERT_EQ(static_cast<int>(taps.size()), c.target);
    std::vector<double> cover(c.source, 0);
    std::vector<int> blended(c.source, 0);
    for (int x = 0; x < c.target; ++x) {
      const Tap& t = taps[x];
      ASSERT_TRUE(t.a >= 0 && t.a < c.source && (t.b == t.a || t.b == t.a + 1)) << c.source << "->" << c.target;
      ASSERT_TRUE(t.w >= 0 && t.w < 256 && (t.w == 0) == (t.a == t.b)) << c.source << "->" << c.target;
      if (x > 0) {
        ASSERT_GE(t.a, taps[x - 1].a);
      }
      cover[t.a] += (256 - t.w) / 256.0;
      cover[t.b] += t.w / 256.0;
      if (t.w != 0) ++blended[t.a];
    }
    const double each = static_cast<double>(c.target) / c.source;
    for (int s = 0; s < c.source; ++s) {
      EXPECT_NEAR(cover[s], each, 1.0) << c.source << "->" << c.target << " pixel " << s;
      if (c.target >= c.source) {
        EXPECT_LE(blended[s], 1) << c.source << "->" << c.target << " pixel " << s;
      }
    }
  }
  // Whole multiples are exact: 320 columns into 960, three pixels each.
  const std::vector<Tap> thirds = make_taps(320, 960);
  for (int x = 0; x < 960; ++x) EXPECT_EQ(thirds[x], (Tap{x / 3, x / 3, 0})) << x;
}

TEST(Scaler, ThePictureIsTheLargest4By3InTheMiddleOfTheWindow) {
  struct Case {
    int w, h;
    PictureRect picture;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}},
      {1000, 500, {167, 0, 666, 499}},
      {800, 800, {0, 100, 800, 600}},
      {1920, 1080, {240, 0, 1440, 1080}},
      {161, 120, {0, 0, 160, 120}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(picture_in_window(c.w, c.h), c.picture) << c.w << "x" << c.h;

  struct Desktop {
    int w, h;
    WindowSize window;
  };
  const Desktop desktops[] = {
      {0, 0, {960, 720}},  // not known
      {1920, 1050, {960, 720}},
      {1024, 600, {720, 540}},
      {800, 1000, {720, 540}},
      {100, 100, {266, 200}},
  };
  for (const Desktop& d : desktops) EXPECT_EQ(default_window_size(d.w, d.h), d.window) << d.w << "x" << d.h;
}

TEST(Scaler, PixelsArePackedAsTheDisplayAsks) {
  PixelPacking argb;
  argb.fixed = 0xff000000;
  EXPECT_EQ(argb.pack(0x12, 0x34, 0x56), 0xff123456u);
  PixelPacking rgba{.red_shift = 0, .green_shift = 8, .blue_shift = 16, .fixed = 0xff000000};
  EXPECT_EQ(rgba.pack(0x12, 0x34, 0x56), 0xff563412u);
  PixelPacking rgb565{.red_shift = 11, .green_shift = 5, .blue_shift = 0, .red_loss = 3, .green_loss = 2, .blue_loss = 3};
  EXPECT_EQ(rgb565.pack(255, 128, 8), (31u << 11) | (32u << 5) | 1u);
  PixelPacking mapped;
  mapped.map = [](int r, int g, int b) { return static_cast<std::uint32_t>(r + g + b); };
  EXPECT_EQ(mapped.pack(1, 2, 3), 6u);
}

TEST(Scaler, PixelsAreStoredAsTheLowBytesOfEachValue) {
  if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "byte order of a little-endian machine";
  const std::vector<std::uint32_t> row = {0xff112233, 0xff445566};
  struct Case {
    int bytes_per_pixel;
    std::vector<std::uint8_t> stored;
  };
  const Case cases[] = {
      {1, {0x33, 0x66}},
      {2, {0x33, 0x22, 0x66, 0x55}},
      {3, {0x33, 0x22, 0x11, 0x66, 0x55, 0x44}},
      {4, {0x33, 0x22, 0x11, 0xff, 0x66, 0x55, 0x44, 0xff}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out(10, 0xee);
    store_pixels(row, out.data(), c.bytes_per_pixel);
    std::vector<std::uint8_t> expected = c.stored;
    expected.resize(10, 0xee);  // nothing past the row
    EXPECT_EQ(out, expected) << c.bytes_per_pixel << " bytes a pixel";
  }
}

// A small screen for the picture tests: `w` x `h` pixels of a four-colour
// palette (black, red, green, blue).
constexpr Rgb kFourColours[] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
Screen small_screen(int w, int h, std::vector<std::uint8_t> pixels) {
  return Screen{ScreenMode::play, w, h, 1, 1, 8, 4, kFourColours, nullptr, std::move(pixels)};
}

// A window's pixels, 32 bits each, with a few spare bytes on every row.
struct Window {
  int w, h, pitch;
  std::vector<std::uint8_t> bytes;
  Window(int w_, int h_) : w(w_), h(h_), pitch(w_ * 4 + 12), bytes(static_cast<std::size_t>(pitch) * h_, 0) {}
  std::uint32_t at(int x, int y) const {
    std::uint32_t v;
    std::memcpy(&v, &bytes[static_cast<std::size_t>(y) * pitch + x * 4], 4);
    return v;
  }
};

TEST(Scaler, WholeMultiplesGiveSolidBlocksOfEachPixel) {
  // 3 x 3 screen pixels into a 12 x 9 picture: blocks of 4 x 3, the rows
  // of a block copies of its first.
  const Screen screen = small_screen(3, 3, {1, 2, 3, 0, 1, 2, 3, 3, 1});
  Window window(12, 9);
  WindowPicture picture;
  picture.lay_out(window.w, window.h, PixelPacking{});
  ASSERT_EQ(picture.picture(), (PictureRect{0, 0, 12, 9}));
  picture.draw(screen, window.bytes.data(), window.pitch, 4);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 12; ++x) {
      const Rgb& c = kFourColours[screen.pixels[(y / 3) * 3 + x / 4]];
      EXPECT_EQ(window.at(x, y), PixelPacking{}.pack(c.r, c.g, c.b)) << x << "," << y;
    }
  }
  EXPECT_EQ(picture.take_drawn_rows(), (std::vector<RowSpan>{{0, 9}}));

  // The same pixels in another palette, then another screen in the same
  // window: each is scaled afresh and drawn whole.
  constexpr Rgb kOtherColours[] = {{9, 9, 9}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  Screen repainted = screen;
  repainted.palette = kOtherColours;
  picture.draw(repainted, window.bytes.data(), window.pitch, 4);
  EXPECT_EQ(window.at(0, 0), 0x010203u);
  EXPECT_EQ(window.at(11, 8), 0x010203u);
  EXPECT_EQ(window.at(4, 0), 0x040506u);
  EXPECT_EQ(picture.take_drawn_rows(), (std::vector<RowSpan>{{0, 9}}));
  const Screen other = small_screen(2, 1, {3, 2});
  picture.draw(other, window.bytes.data(), window.pitch, 4);
  EXPECT_EQ(window.at(0, 0), 0x0000ffu);
  EXPECT_EQ(window.at(11, 8), 0x00ff00u);
  EXPECT_EQ(picture.take_drawn_rows(), (std::vector<RowSpan>{{0, 9}}));
}

TEST(Scaler, BlendsWhereAPicturePixelStraddlesTwoAndRedrawsOnlyWhatChanged) {
  // Red green / blue black into a 5 x 3 picture in a 5 x 4 window: columns
  // 0-1 and 3-4 whole, column 2 half and half; the same for rows 0, 1, 2.
  Screen screen = small_screen(2, 2, {1, 2, 3, 0});
  Window window(5, 4);
  WindowPicture picture;
  picture.lay_out(window.w, window.h, PixelPacking{});
  ASSERT_EQ(picture.picture(), (PictureRect{0, 0, 5, 3}));
  picture.draw(screen, window.bytes.data(), window.pitch, 4);
  const std::uint32_t expected[3][5] = {
      {0xff0000, 0xff0000, 0x7f7f00, 0x00ff00, 0x00ff00},  // red, half red half green, green
      {0x7f007f, 0x7f007f, 0x3f3f3f, 0x007f00, 0x007f00},  // rows blended half and half
      {0x0000ff, 0x0000ff, 0x00007f, 0x000000, 0x000000},  // blue, half blue, black
  };
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(window.at(x, y), expected[y][x]) << x << "," << y;
  }
  EXPECT_EQ(picture.take_drawn_rows(), (std::vector<RowSpan>{{0, 3}}));

  // Nothing changed: nothing drawn.
  picture.draw(screen, window.bytes.data(), window.pitch, 4);
  EXPECT_TRUE(picture.take_drawn_rows().empty());

  // The bottom right pixel turns red: the picture rows that read source
  // row 1 are drawn again, and row 0 is left as it is.
  screen.pixels[3] = 1;
  window.bytes.assign(window.bytes.size(), 0xaa);
  picture.draw(screen, window.bytes.data(), window.pitch, 4);
  EXPECT_EQ(picture.take_drawn_rows(), (std::vector<RowSpan>{{1, 2}}));
  EXPECT_EQ(window.at(0, 0), 0xaaaaaaaau);
  EXPECT_EQ(window.at(4, 2), 0xff0000u);
  EXPECT_EQ(window.at(2, 2), 0x7f007fu);

  // A new layout draws the whole picture again; a screen without pixels
  // draws nothing.
  picture.lay_out(window.w, window.h, PixelPacking{});
  picture.draw(screen, window.bytes.data(), window.pitch, 4);
  EXPECT_EQ(picture.take_drawn_rows(), (std::vector<RowSpan>{{0, 3}}));
  const Screen empty = small_screen(2, 2, {});
  picture.draw(empty, window.bytes.data(), window.pitch, 4);
  EXPECT_TRUE(picture.take_drawn_rows().empty());
}

// ---------------------------------------------------------------------------
// Present schedule

constexpr double kPeriod60 = 1.0 / 60;

TEST(PresentSchedule, ChangedScreensGoOutOnTheRefreshTicks) {
  // One present at a time at 60 Hz: a screen changed at `changed` goes out
  // at `due` as the picture of `tick`. Each case starts after the one
  // before it; "late" is after the tick it is late for.
  struct Case {
    const char* what;
    double changed;
    long long tick;
    double due;
  };
  const Case cases[] = {
      {"the first screen, just after a tick, waits for the next", 0.0003, 1, kPeriod60},
      {"early: at the tick", 2 * kPeriod60 - 0.003, 2, 2 * kPeriod60},
      {"0.5 ms late after a waited present: at once", 3 * kPeriod60 + 0.0005, 3, 3 * kPeriod60 + 0.0005},
      {"4 ms late, while screens keep coming late: at once", 5 * kPeriod60 + 0.004, 5, 5 * kPeriod60 + 0.004},
      {"4.5 ms late, over a quarter period: the next tick", 7 * kPeriod60 + 0.0045, 8, 8 * kPeriod60},
      {"1.5 ms late after a waited present: the next tick", 9 * kPeriod60 + 0.0015, 10, 10 * kPeriod60},
      {"again within the tick just presented: the next tick", 10 * kPeriod60 + 0.0002, 11, 11 * kPeriod60},
      {"exactly on a tick: at once", 13 * kPeriod60 + 1e-9, 13, 13 * kPeriod60 + 1e-9},
  };
  PresentSchedule schedule;
  for (const Case& c : cases) {
    schedule.screen_changed(c.changed);
    EXPECT_NEAR(schedule.next_due(), c.due, 1e-9) << c.what;
    EXPECT_FALSE(schedule.take_due(c.due - 1e-6)) << c.what;
    // A change while a present is pending does not move it.
    schedule.screen_changed(c.changed + 1e-7);
    EXPECT_NEAR(schedule.next_due(), c.due, 1e-9) << c.what;
    EXPECT_EQ(schedule.take_due(c.due + 1e-7), std::optional<long long>(c.tick)) << c.what;
    EXPECT_EQ(schedule.next_due(), HUGE_VAL) << c.what;
    EXPECT_FALSE(schedule.take_due(c.due + 1)) << c.what;
  }
}

TEST(PresentSchedule, AtOnceAndRateChanges) {
  PresentSchedule schedule;
  // A window that must be shown now is the picture of the tick now is in,
  // whatever was pending; a change in that tick waits for the next.
  schedule.screen_changed(0.5 * kPeriod60);
  EXPECT_EQ(schedule.present_at_once(20.7 * kPeriod60), 20);
  EXPECT_EQ(schedule.next_due(), HUGE_VAL);
  schedule.screen_changed(20.8 * kPeriod60);
  EXPECT_EQ(schedule.take_due(21 * kPeriod60), std::optional<long long>(21));

  // The same rate again keeps the ticks; a new rate counts them anew, so
  // a slower display does not wait for its tick 21.
  schedule.set_refresh_rate(60);
  schedule.screen_changed(21 * kPeriod60 + 0.0002);
  EXPECT_EQ(schedule.take_due(22 * kPeriod60), std::optional<long long>(22));
  schedule.set_refresh_rate(30);
  EXPECT_EQ(schedule.refresh_rate(), 30);
  schedule.screen_changed(12.0 / 30 + 0.0002);
  EXPECT_EQ(schedule.take_due(12.0 / 30 + 0.0002), std::optional<long long>(12));
}

TEST(PresentSchedule, FramesAt30ASecondKeepToOneSideOfTheTicksAtAnyRate) {
  // Frames at 30 a second, each ready a little after a round moment, on
  // displays of 60, 75 and 144 Hz: every frame goes out on the first tick
  // at or after it or, at most a quarter period late, as the tick before;
  // ticks only go forward; at 60 Hz the gaps settle at two ticks.
  for (double hz : {60.0, 75.0, 144.0}) {
    for (double offset : {0.0002, 0.0008, 0.002, 0.0045}) {
      PresentSchedule schedule;
      schedule.set_refresh_rate(hz);
      const double period = 1.0 / hz;
      std::vector<long long> ticks;
      for (int k = 0; k < 60; ++k) {
        const double ready = k / 30.0 + offset;
        schedule.screen_changed(ready);
        const double due = schedule.next_due();
        ASSERT_GE(due, ready);
        const std::optional<long long> tick = schedule.take_due(due);
        ASSERT_TRUE(tick);
        const double tick_at = static_cast<double>(*tick) * period;
        EXPECT_GE(tick_at, ready - period / 4 - 1e-9) << hz << " Hz, frame " << k;
        EXPECT_LT(tick_at, ready + period) << hz << " Hz, frame " << k;
        if (!ticks.empty()) {
          EXPECT_GT(*tick, ticks.back());
        }
        ticks.push_back(*tick);
      }
      if (hz == 60) {
        for (std::size_t k = 2; k < ticks.size(); ++k) EXPECT_EQ(ticks[k] - ticks[k - 1], 2) << "offset " << offset;
      }
    }
  }
}

TEST(PresentSchedule, GameMomentsPutOffToATickGoOutAtOnce) {
  // A moment put off to the next tick, if that is near enough.
  struct Case {
    const char* what;
    double at, longest, put_off;
  };
  const Case cases[] = {
      {"mid-period: to the next tick", 4.5 * kPeriod60, 0.0175, 5 * kPeriod60},
      {"just before a tick: to it", 5 * kPeriod60 - 1e-6, 0.0175, 5 * kPeriod60},
      {"on a tick: as it is", 6 * kPeriod60, 0.0175, 6 * kPeriod60},
      {"a little after a tick: as it is", 6 * kPeriod60 + 0.0001, 0.0175, 6 * kPeriod60 + 0.0001},
      {"the next tick too far: as it is", 7.2 * kPeriod60, 0.01, 7.2 * kPeriod60},
  };
  PresentSchedule schedule;
  for (const Case& c : cases) EXPECT_NEAR(schedule.on_tick(c.at, c.longest), c.put_off, 1e-12) << c.what;

  // Frames at 30 a second of a clock that is kept exactly, whatever the
  // phase against the grid, each moment put off and its frame ready a
  // little after it: from the second frame on, every one goes out at once,
  // never more than a period late on the clock.
  for (double hz : {60.0, 75.0, 144.0}) {
    for (double phase : {0.0, 0.003, 0.009, 0.016}) {
      PresentSchedule schedule;
      schedule.set_refresh_rate(hz);
      long long last_tick = -1;
      for (int k = 0; k < 60; ++k) {
        const double moment = 1 + phase + k / 30.0;
        const double woke = schedule.on_tick(moment, 0.0175);
        ASSERT_GE(woke, moment);
        ASSERT_LE(woke - moment, 1 / hz + 1e-9);
        const double ready = woke + 0.0003;
        schedule.screen_changed(ready);
        if (k > 0) {
          EXPECT_EQ(schedule.next_due(), ready) << hz << " Hz, phase " << phase << ", frame " << k;
        }
        const std::optional<long long> tick = schedule.take_due(schedule.next_due());
        ASSERT_TRUE(tick);
        EXPECT_GT(*tick, last_tick);
        last_tick = *tick;
      }
    }
  }
}

TEST(PresentSchedule, TheRefreshRateAskedForOrTheDisplaysOwn) {
  EXPECT_EQ(refresh_override(nullptr), 0);
  EXPECT_EQ(refresh_override(""), 0);
  EXPECT_EQ(refresh_override("75"), 75);
  EXPECT_EQ(refresh_override("143.9"), 143.9);
  EXPECT_EQ(refresh_override("1000"), 1000);
  EXPECT_EQ(refresh_override("1001"), 0);
  EXPECT_EQ(refresh_override("0.5"), 0);
  EXPECT_EQ(refresh_override("60Hz"), 0);
  EXPECT_EQ(refresh_override("fast"), 0);
  EXPECT_EQ(refresh_rate(75, 144), 75);
  EXPECT_EQ(refresh_rate(0, 144), 144);
  EXPECT_EQ(refresh_rate(0, 0), 60);
}

TEST(PresentSchedule, TheLogHoldsTheClockTheRatesAndOneLinePerPresent) {
  ScratchDir dir(ScratchDir::entered);
  {
    PresentLog log;
    ASSERT_TRUE(log.open("presents.log", 2.0));
    log.refresh_rate(60);
    log.present(2.5, 150, "play", 7, 720, 12.25, 0xfeedull);
    log.refresh_rate(60);
    log.refresh_rate(75);
    log.present(3.25, 243, "text", 8, 0, 13, 0x0123456789abcdefull);
  }
  const std::string text = dir.read("presents.log");
  std::vector<std::string> lines;
  for (std::size_t at = 0, next; at < text.size(); at = next + 1) {
    next = text.find('\n', at);
    ASSERT_NE(next, std::string::npos);
    lines.push_back(text.substr(at, next - at));
  }
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "# wumple presents: <host s> <tick> <screen> <version> <rows> <machine s> <picture>");
  EXPECT_EQ(lines[1].rfind("# clock 0 at monotonic ", 0), 0u);
  EXPECT_EQ(lines[2], "# refresh 60 Hz");
  EXPECT_EQ(lines[3], "2.500000 150 play 7 720 12.250000 000000000000feed");
  EXPECT_EQ(lines[4], "# refresh 75 Hz");
  EXPECT_EQ(lines[5], "3.250000 243 text 8 0 13.000000 0123456789abcdef");

  PresentLog nowhere;
  EXPECT_FALSE(nowhere.open("no-such-folder/presents.log", 0));
  nowhere.present(1, 1, "play", 1, 1, 1, 1);  // no log: nothing happens
}

// ---------------------------------------------------------------------------
// The window's own state

TEST(WindowPieces, PausedTimeIsLeftOutOfTheMachinesClock) {
  PauseClock c;
  EXPECT_DOUBLE_EQ(c.machine_time(3), 3);
  EXPECT_TRUE(c.pause(3));
  EXPECT_FALSE(c.pause(4));  // already paused: still from 3
  EXPECT_DOUBLE_EQ(c.machine_time(9), 3);
  EXPECT_TRUE(c.resume(10));
  EXPECT_FALSE(c.resume(11));
  EXPECT_DOUBLE_EQ(c.machine_time(12), 5);
  c.pause(13);
  c.resume(14);
  EXPECT_DOUBLE_EQ(c.machine_time(20), 12);
}

TEST(WindowPieces, ASlowerGameRunsTheMachinesClockAtItsPace) {
  // Half speed from the start: two host seconds are one machine second,
  // and a wait is twice as long on the host's clock.
  PauseClock c;
  c.set_pace(0, 0.5);
  EXPECT_DOUBLE_EQ(c.machine_time(4), 2);
  EXPECT_DOUBLE_EQ(c.host_seconds_until(3, 4), 2);
  // A change of pace keeps the time so far; a pause stops it at any pace.
  c.set_pace(4, 0.7);
  EXPECT_DOUBLE_EQ(c.machine_time(14), 9);
  c.pause(14);
  c.set_pace(15, 1.0);
  EXPECT_DOUBLE_EQ(c.machine_time(20), 9);
  c.resume(20);
  EXPECT_DOUBLE_EQ(c.machine_time(21), 10);
  EXPECT_DOUBLE_EQ(c.pace(), 1.0);
}

TEST(WindowPieces, TheVolumesActionsAndWhatTheySay) {
  struct Case {
    int volume;
    bool mute;
    HostAction action;
    std::string words;
    int level;
    bool muted;
    double gain;
  };
  const Case cases[] = {
      {70, false, HostAction::volume_down, "Volume 60%", 60, false, 0.36},
      {95, false, HostAction::volume_up, "Volume 100%", 100, false, 1},
      {5, true, HostAction::volume_down, "Volume 0%", 0, false, 0},  // a step unmutes
      {50, false, HostAction::mute, "Sound off", 50, true, 0},
      {50, true, HostAction::mute, "Sound on, volume 50%", 50, false, 0.25},
      {150, false, HostAction::pause, "", 100, false, 1},
  };
  for (const Case& c : cases) {
    Volume v(c.volume, c.mute);
    EXPECT_EQ(v.act(c.action), c.words) << c.volume;
    EXPECT_EQ(v.level(), c.level) << c.volume;
    EXPECT_EQ(v.muted(), c.muted) << c.volume;
    EXPECT_DOUBLE_EQ(v.gain(), c.gain) << c.volume;
  }
}

TEST(WindowPieces, TheTitleFollowsTheGameUnlessToldAndSaysWhenPaused) {
  Machine m;
  int asked = 0;
  WindowTitle t([&](const Machine&) { return "Board " + std::to_string(++asked); });
  EXPECT_EQ(t.update(m, 0, false), Chars("Board 1"));
  EXPECT_EQ(t.update(m, 0.1, false), std::nullopt);  // not asked again so soon
  EXPECT_EQ(t.update(m, 0.1, true), Chars("Board 1 (paused)"));
  ++m.reading_opens;  // a file opened: asked at once
  EXPECT_EQ(t.update(m, 0.2, false), Chars("Board 2"));
  EXPECT_EQ(t.update(m, 0.5, false), Chars("Board 3"));  // a quarter second on
  t.tell("Replay");
  EXPECT_EQ(t.update(m, 0.6, false), Chars("Replay"));
  WindowTitle plain;
  EXPECT_EQ(plain.update(m, 0, false), std::nullopt);  // the window opens as "Wumple"
  EXPECT_EQ(plain.update(m, 0, true), Chars("Wumple (paused)"));

  // An assist on says so after the game's title, before the pause.
  WindowTitle level([](const Machine&) { return std::string("Wumple: level 14 of 16"); });
  level.note(assists_in_title(70, ColourPalette::classic));
  EXPECT_EQ(level.update(m, 0, false), Chars("Wumple: level 14 of 16, speed 70%"));
  level.note(assists_in_title(100, ColourPalette::deutan));
  EXPECT_EQ(level.update(m, 0.1, true), Chars("Wumple: level 14 of 16, deutan colours (paused)"));
  level.note(assists_in_title(100, ColourPalette::classic));
  EXPECT_EQ(level.update(m, 0.2, false), Chars("Wumple: level 14 of 16"));
}

TEST(WindowPieces, AShotsNameSaysWhichColoursItShows) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "wumple-shot-names";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string stamp = "/wumple-[0-9]{8}-[0-9]{6}";
  EXPECT_TRUE(std::regex_match(new_shot_name(folder.string()), std::regex(".*" + stamp + "\\.png")));
  const std::string deutan = new_shot_name(folder.string(), "deutan");
  EXPECT_TRUE(std::regex_match(deutan, std::regex(".*" + stamp + "-deutan\\.png"))) << deutan;
  // Taken in the same second: the next one is numbered.
  write_file(deutan, "x");
  const std::string next = new_shot_name(folder.string(), "deutan");
  if (next.substr(0, deutan.size() - 4) == deutan.substr(0, deutan.size() - 4)) {
    EXPECT_EQ(next, deutan.substr(0, deutan.size() - 4) + "-2.png");
  }
  std::filesystem::remove_all(folder);
}

TEST(WindowPieces, TheSizeAskedForWhenTheDesktopHasRoom) {
  const std::optional<std::pair<int, int>> asked = std::pair{1200, 900};
  EXPECT_EQ(starting_window_size(1920, 1050, asked), (WindowSize{1200, 900}));
  EXPECT_EQ(starting_window_size(0, 0, asked), (WindowSize{1200, 900}));
  EXPECT_EQ(starting_window_size(1024, 600, asked), (WindowSize{720, 540}));
  EXPECT_EQ(starting_window_size(1920, 1050, std::nullopt), (WindowSize{960, 720}));
}

TEST(WindowPieces, TheMessageGoesInTimeAndTheWordsSitOverThePicture) {
  HostMessage message;
  EXPECT_EQ(message.next_due(), HUGE_VAL);
  message.say("Volume 70%", 2.5);
  EXPECT_EQ(message.next_due(), 2.5);
  EXPECT_FALSE(message.expire(2));
  EXPECT_TRUE(message.expire(2.5));
  EXPECT_EQ(message.text(), "");
  message.say("for good", HUGE_VAL);
  EXPECT_EQ(message.next_due(), HUGE_VAL);
  EXPECT_FALSE(message.expire(1e9));

  const PictureRect p{0, 0, 960, 720};
  EXPECT_TRUE(lay_out_words(p, false, "").empty());
  const std::vector<WordsBox> paused = lay_out_words(p, true, "Volume 70%");
  ASSERT_EQ(paused.size(), 3u);
  // "Paused" six times its size in the middle, the message at the lower left.
  EXPECT_EQ(paused[0].scale, 6);
  EXPECT_EQ(paused[0].x, (960 - 6 * 8 * 6) / 2);
  EXPECT_EQ(paused[0].box_x, paused[0].x - 24);
  EXPECT_EQ(paused[0].box_w, 6 * 8 * 6 + 48);
  EXPECT_EQ(paused[2].x, 16);
  EXPECT_EQ(paused[2].y + paused[2].text.height * paused[2].scale, 720 - 16);
}

TEST(WindowPieces, KeysTypeRepeatActOrGoOnFromAPause) {
  Bindings bindings;
  bindings.bind_key(HostKey{NamedKey::f1, 0, {}}, Action{"", HostAction::volume_down});
  bool paused = true;
  std::vector<HostAction> acted;
  int resumed = 0;
  WindowInputs inputs(bindings, false,
                      {[&] { return paused; }, [&] { ++resumed, paused = false; },
                       [&](Machine&, HostAction a) { acted.push_back(a); }});
  Machine m;
  const HostKey a{NamedKey::none, 'a', {}};
  inputs.key_down(m, HostKey{NamedKey::shift, 0, {}}, 1, 0);  // a shift alone goes not on
  EXPECT_EQ(resumed, 0);
  inputs.key_down(m, a, 2, 0);  // goes on, and is not the game's
  EXPECT_EQ(resumed, 1);
  EXPECT_TRUE(m.keys.empty());
  inputs.key_down(m, HostKey{NamedKey::f1, 0, {}}, 3, 0);
  inputs.key_down(m, HostKey{NamedKey::f11, 0, {}}, 4, 0);
  EXPECT_EQ(acted, (std::vector<HostAction>{HostAction::volume_down, HostAction::fullscreen}));
  inputs.key_down(m, a, 2, 1);
  ASSERT_EQ(m.keys.size(), 1u);
  EXPECT_EQ(m.keys.back(), "a");
  inputs.repeat(m, 1.6, KeyModifiers{true});  // the held key repeats, as shifted now
  ASSERT_EQ(m.keys.size(), 2u);
  EXPECT_EQ(m.keys.back(), "A");
  inputs.key_up(m, 2);
  EXPECT_EQ(inputs.next_due(), HUGE_VAL);
  inputs.take_keys([](const HostKey& k) { return k.character == 'a'; });
  inputs.key_down(m, a, 2, 2);
  EXPECT_EQ(m.keys.size(), 2u);
}

}  // namespace
}  // namespace wumple
