// Tests of the bindings without a display: what the default keys and pad
// inputs do, the binding lines of a settings file (bad ones reported by
// line, the rest used), and the first run's section read back as the
// defaults; with the key map underneath, so that what a bound key gives
// is what the game reads.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "front/controls.h"
#include "host/common/input/bindings.h"
#include "host/common/input/key_map.h"
#include "host/common/settings/settings.h"

namespace wumple {
namespace {

HostKey named(NamedKey k, KeyModifiers mods = {}) { return {k, 0, mods}; }
HostKey character(char c, KeyModifiers mods = {}) { return {NamedKey::none, c, mods}; }

// What a key press gives the game, through the bindings then the key map:
// its key string, "host:N" for a window's action, or "nothing".
std::string outcome(const Bindings& b, const HostKey& key) {
  if (const Action* a = b.key(key)) {
    if (a->host != HostAction::none) return "host:" + std::to_string(static_cast<int>(a->host));
    return a->game_key.empty() ? "nothing" : a->game_key;
  }
  return game_key(key).value_or("nothing");
}

std::string host(HostAction a) { return "host:" + std::to_string(static_cast<int>(a)); }

TEST(Bindings, TheDefaultKeysSteerAndTheRestTypeAsTheyAlwaysHave) {
  const Bindings d = default_bindings();
  const KeyModifiers num_lock{false, false, false, false, true};
  struct Case {
    HostKey key;
    std::string gives;
  };
  const Case cases[] = {
      {named(NamedKey::right), "p"},
      {named(NamedKey::left), "o"},
      {named(NamedKey::up), "q"},
      {named(NamedKey::down), "a"},
      {named(NamedKey::keypad_6), "p"},
      {named(NamedKey::keypad_4, num_lock), "o"},  // whatever Num Lock says
      {named(NamedKey::keypad_8), "q"},
      {named(NamedKey::keypad_9), "q"},
      {named(NamedKey::keypad_2), "a"},
      {named(NamedKey::keypad_1), "a"},
      {named(NamedKey::keypad_0), " "},
      {named(NamedKey::pause), host(HostAction::pause)},
      {named(NamedKey::f1), host(HostAction::mute)},
      {named(NamedKey::f2), host(HostAction::volume_down)},
      {named(NamedKey::f3), host(HostAction::volume_up)},
      {named(NamedKey::f8), host(HostAction::speed)},
      {named(NamedKey::f12), host(HostAction::screenshot)},
      // Not bound: the key map's own.
      {character('p'), "p"},
      {character('q', {true, false, false, false, false}), "Q"},
      {character('1'), "1"},
      {character(' '), " "},
      {named(NamedKey::escape), "\x1b"},
      {named(NamedKey::enter), "\r"},
      {named(NamedKey::home), std::string{'\0', 71}},
      {named(NamedKey::f5), std::string{'\0', 63}},
      {named(NamedKey::keypad_5, num_lock), "5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(d, c.key), c.gives) << name_of_key(c.key);
  }
  // Nothing bound at all: every key as the key map has it.
  const Bindings none;
  EXPECT_EQ(outcome(none, named(NamedKey::up)), (std::string{'\0', 72}));
  EXPECT_EQ(outcome(none, named(NamedKey::pause)), "nothing");
  EXPECT_EQ(none.pad(PadInput::south), nullptr);
}

TEST(Bindings, TheDefaultPadSteersJumpsLeavesPausesAndReachesTheMenu) {
  const Bindings d = default_bindings();
  struct Case {
    PadInput input;
    Action action;
  };
  const Case cases[] = {
      {PadInput::dpad_right, {"p"}},     {PadInput::dpad_left, {"o"}},     {PadInput::dpad_up, {"q"}},
      {PadInput::dpad_down, {"a"}},      {PadInput::stick_right, {"p"}},   {PadInput::stick_left, {"o"}},
      {PadInput::stick_up, {"q"}},       {PadInput::stick_down, {"a"}},    {PadInput::south, {" "}},
      {PadInput::east, {"\x1b"}},        {PadInput::west, {"1"}},          {PadInput::left_shoulder, {"2"}},
      {PadInput::right_shoulder, {"3"}}, {PadInput::north, {"4"}},         {PadInput::back, {"5"}},
      {PadInput::start, {"", HostAction::pause}},
  };
  for (const Case& c : cases) {
    const Action* a = d.pad(c.input);
    ASSERT_NE(a, nullptr) << name_of_pad_input(c.input);
    EXPECT_EQ(*a, c.action) << name_of_pad_input(c.input);
  }
}

TEST(Bindings, SettingsLinesRebindAndBadOnesAreReportedByLine) {
  const char* text =
      "key up = none\n"          // 1: the arrow does nothing now
      "key f5 = esc\n"           // 2
      "key P = pause\n"          // 3: named by its character, either case
      "key w = q\n"              // 4
      "key ; = P\n"              // 5: a character as written
      "key hyper = q\n"          // 6: no such key
      "key f6 = jump\n"          // 7: no such action
      "pad south = esc\n"        // 8
      "pad start = screenshot\n" // 9
      "pad trigger = space\n"    // 10: no such input
      "key f7 = shift\n"         // 11: a shift alone is no key to give
      "key keypad-enter = enter\n";  // 12
  std::vector<SettingsProblem> problems;
  const Settings s = read_settings(text, problems);
  Bindings b = default_bindings();
  b.apply(s.bindings, problems);
  std::vector<int> lines;
  for (const SettingsProblem& p : problems) lines.push_back(p.line);
  EXPECT_EQ(lines, (std::vector<int>{6, 7, 10, 11}));
  EXPECT_EQ(outcome(b, named(NamedKey::up)), "nothing");
  EXPECT_EQ(outcome(b, named(NamedKey::f5)), "\x1b");
  EXPECT_EQ(outcome(b, character('p')), host(HostAction::pause));
  EXPECT_EQ(outcome(b, character('w')), "q");
  EXPECT_EQ(outcome(b, character(';')), "P");
  EXPECT_EQ(outcome(b, named(NamedKey::f1)), host(HostAction::mute));  // the bad line left it
  EXPECT_EQ(outcome(b, named(NamedKey::keypad_enter)), "\r");
  EXPECT_EQ(*b.pad(PadInput::south), (Action{"\x1b"}));
  EXPECT_EQ(*b.pad(PadInput::start), (Action{"", HostAction::screenshot}));
  EXPECT_EQ(outcome(b, named(NamedKey::down)), "a");  // untouched defaults stay
}

TEST(Bindings, TheFirstRunSectionReadsBackAsTheDefaults) {
  const Bindings d = default_bindings();
  const std::string section = d.settings_section(game_keys_words());
  std::vector<SettingsProblem> problems;
  const Settings s = read_settings(default_settings_text(section), problems);
  Bindings again;
  again.apply(s.bindings, problems);
  EXPECT_TRUE(problems.empty()) << problems.front().line << ": " << problems.front().message;
  EXPECT_EQ(again.settings_section(game_keys_words()), section);
  for (int i = 0; i < kPadInputs; ++i) {
    const PadInput input = static_cast<PadInput>(i);
    ASSERT_NE(again.pad(input), nullptr) << name_of_pad_input(input);
    EXPECT_EQ(*again.pad(input), *d.pad(input)) << name_of_pad_input(input);
  }
  // Every key name written reads back as the same key.
  for (NamedKey k : {NamedKey::up, NamedKey::page_down, NamedKey::pause, NamedKey::f12, NamedKey::keypad_period}) {
    const std::optional<HostKey> back = key_from_name(name_of_key(named(k)));
    ASSERT_TRUE(back) << name_of_key(named(k));
    EXPECT_EQ(back->named, k);
  }
}

}  // namespace
}  // namespace wumple
