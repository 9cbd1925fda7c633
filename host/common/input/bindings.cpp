// The bindings: the names of keys and pad inputs, the actions, the table of
// what is bound and the binding lines of the settings file.
#include "host/common/input/bindings.h"

#include <algorithm>
#include <cctype>

#include "platform/key_names.h"

namespace wumple {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for bytes above 127.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The names of the keys that are not a printable character.
struct NamedKeyName {
  NamedKey key;
  std::string_view name;
};
// Searched in both directions, name to key and key to name. NamedKey::none has no entry, which is
// how name_of_key gets past this table for character keys.
constexpr NamedKeyName kNamedKeys[] = {
    {NamedKey::escape, "esc"},
    {NamedKey::enter, "enter"},
    {NamedKey::backspace, "backspace"},
    {NamedKey::tab, "tab"},
    {NamedKey::up, "up"},
    {NamedKey::down, "down"},
    {NamedKey::left, "left"},
    {NamedKey::right, "right"},
    {NamedKey::home, "home"},
    {NamedKey::end, "end"},
    {NamedKey::page_up, "page-up"},
    {NamedKey::page_down, "page-down"},
    {NamedKey::insert, "insert"},
    {NamedKey::delete_key, "delete"},
    {NamedKey::pause, "pause"},
    {NamedKey::f1, "f1"},
    {NamedKey::f2, "f2"},
    {NamedKey::f3, "f3"},
    {NamedKey::f4, "f4"},
    {NamedKey::f5, "f5"},
    {NamedKey::f6, "f6"},
    {NamedKey::f7, "f7"},
    {NamedKey::f8, "f8"},
    {NamedKey::f9, "f9"},
    {NamedKey::f10, "f10"},
    {NamedKey::f11, "f11"},
    {NamedKey::f12, "f12"},
    {NamedKey::keypad_0, "keypad-0"},
    {NamedKey::keypad_1, "keypad-1"},
    {NamedKey::keypad_2, "keypad-2"},
    {NamedKey::keypad_3, "keypad-3"},
    {NamedKey::keypad_4, "keypad-4"},
    {NamedKey::keypad_5, "keypad-5"},
    {NamedKey::keypad_6, "keypad-6"},
    {NamedKey::keypad_7, "keypad-7"},
    {NamedKey::keypad_8, "keypad-8"},
    {NamedKey::keypad_9, "keypad-9"},
    {NamedKey::keypad_period, "keypad-period"},
    {NamedKey::keypad_enter, "keypad-enter"},
    {NamedKey::keypad_divide, "keypad-divide"},
    {NamedKey::keypad_multiply, "keypad-multiply"},
    {NamedKey::keypad_minus, "keypad-minus"},
    {NamedKey::keypad_plus, "keypad-plus"},
};

// The names of the pad inputs, in the order of PadInput.
constexpr std::string_view kPadNames[kPadInputs] = {
    "south",      "east",      "west",      "north",      "back",       "start",       "left-shoulder", "right-shoulder",
    "dpad-up",    "dpad-down", "dpad-left", "dpad-right", "stick-up",   "stick-down",  "stick-left",    "stick-right",
};

// The host actions by name.
struct HostActionName {
  HostAction action;
  std::string_view name;
};
// HostAction::none is left out on purpose of the lookup: action_name finds no match for it and
// goes on to the game key.
constexpr HostActionName kHostActions[] = {
    {HostAction::pause, "pause"},       {HostAction::volume_down, "volume-down"},
    {HostAction::volume_up, "volume-up"}, {HostAction::mute, "mute"},
    {HostAction::screenshot, "screenshot"}, {HostAction::fullscreen, "fullscreen"},
    {HostAction::speed, "speed"},
};

Action host(HostAction a) { return {"", a}; }
HostKey named(NamedKey k) { return {k, 0, {}}; }
HostKey character(char c) { return {NamedKey::none, c, {}}; }

// Words laid out as comment lines of the settings file, "# " and at most
// 76 characters of text a line.
std::string comment_lines(std::string_view words) {
  // The width counts the text alone; the "# " in front comes on top.
  constexpr std::size_t kWidth = 76;
  std::string out, line;
  std::size_t at = 0;
  while (at < words.size()) {
    const std::size_t space = words.find(' ', at);
    const std::string_view word = words.substr(at, space == std::string_view::npos ? words.npos : space - at);
    at = space == std::string_view::npos ? words.size() : space + 1;
    // The 1 is the space before the word: a line of 70 characters takes a word of 5 (76 in all),
    // while one of 6 would make 77 and starts a new line. A word longer than the width is never
    // cut, and the check for an empty line keeps it from leaving a blank comment line before it.
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      out += "# " + line + "\n";
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  // The loop writes a line only when the next word overflows it, so the last one is still held
  // here.
  if (!line.empty()) out += "# " + line + "\n";
  return out;
}

// The character counts only when neither key is a named one; two equal named keys match whatever
// their characters hold.
bool same_key(NamedKey named, char character, const HostKey& key) {
  return named == key.named && (named != NamedKey::none || character == key.character);
}

}  // namespace

// Tries "none", then the host's actions, then the game's keys, so a name found in kHostActions
// never reaches key_named. Returns nullopt when nothing matches.
std::optional<Action> parse_action(std::string_view text) {
  const std::string name = lower(text);
  // A result, not a failure: the input gets bound to an empty action, and apply reports no
  // problem.
  if (name == "none") return Action{};
  for (const HostActionName& h : kHostActions) {
    if (h.name == name) return host(h.action);
  }
  // The game's keys by their names; a character as written (Shift's "P"
  // is not "p" to the game).
  if (const std::optional<std::string> chars = key_named(text.size() == 1 ? text : std::string_view(name))) {
    if (!chars->empty()) return Action{*chars, HostAction::none};
  }
  return std::nullopt;
}

// The way back from parse_action. The host action is looked at first, and a game key that key_name
// has no name for comes out as "none".
std::string action_name(const Action& action) {
  for (const HostActionName& h : kHostActions) {
    if (h.action == action.host) return std::string(h.name);
  }
  if (action.game_key.empty()) return "none";
  return key_name(action.game_key).value_or("none");
}

std::optional<HostKey> key_from_name(std::string_view name) {
  const std::string n = lower(name);
  for (const NamedKeyName& k : kNamedKeys) {
    if (k.name == n) return named(k.key);
  }
  if (n == "space") return character(' ');
  // A printable character's key by the character it gives without Shift.
  if (n.size() == 1 && n[0] > ' ' && n[0] < 127) return character(n[0]);
  return std::nullopt;
}

std::string name_of_key(const HostKey& key) {
  for (const NamedKeyName& k : kNamedKeys) {
    if (k.key == key.named) return std::string(k.name);
  }
  if (key.character == ' ') return "space";
  return std::string(1, key.character);
}

std::optional<PadInput> pad_input_from_name(std::string_view name) {
  const std::string n = lower(name);
  for (int i = 0; i < kPadInputs; ++i) {
    // The position in kPadNames is the enum's value, so reordering either one alone would bind the
    // wrong input.
    if (kPadNames[i] == n) return static_cast<PadInput>(i);
  }
  return std::nullopt;
}

std::string name_of_pad_input(PadInput input) { return std::string(kPadNames[static_cast<int>(input)]); }

// Keeps one entry for each key: binding a key again replaces its action in place, so it holds its
// position in the order settings_section writes.
void Bindings::bind_key(const HostKey& key, Action action) {
  for (KeyBinding& k : keys_) {
    if (same_key(k.named, k.character, key)) {
      k.action = std::move(action);
      return;
    }
  }
  // A named key is stored with no character, whatever the caller's HostKey carried.
  keys_.push_back({key.named, key.named == NamedKey::none ? key.character : '\0', std::move(action)});
}

void Bindings::bind_pad(PadInput input, Action action) { pad_[static_cast<int>(input)] = std::move(action); }

// Lays the lines over the bindings already there, in order, so the later of two lines for one
// input wins. A line that can't be understood is added to `problems` with its line number and
// changes nothing; the lines after it still apply.
void Bindings::apply(const std::vector<BindingLine>& lines, std::vector<SettingsProblem>& problems) {
  for (const BindingLine& line : lines) {
    const std::optional<Action> action = parse_action(line.action);
    if (!action) {
      problems.push_back({line.line, "\"" + line.action + "\" is not a key of the game (a character, space, esc, " +
                                         "enter, up, down, left, right), pause, volume-down, volume-up, mute, " +
                                         "screenshot, fullscreen, speed or none"});
      continue;
    }
    if (line.device == "key") {
      const std::optional<HostKey> key = key_from_name(line.input);
      if (!key) {
        problems.push_back({line.line, "there is no key \"" + line.input + "\""});
        continue;
      }
      bind_key(*key, *action);
    } else {
      const std::optional<PadInput> input = pad_input_from_name(line.input);
      if (!input) {
        problems.push_back({line.line, "there is no pad input \"" + line.input + "\""});
        continue;
      }
      bind_pad(*input, *action);
    }
  }
}

// Null means the key has no entry, which differs from an entry whose action is empty. The pointer
// leads into the table itself, so a later bind_key can change what it shows.
const Action* Bindings::key(const HostKey& key) const {
  for (const KeyBinding& k : keys_) {
    if (same_key(k.named, k.character, key)) return &k.action;
  }
  return nullptr;
}

const Action* Bindings::pad(PadInput input) const {
  const std::optional<Action>& a = pad_[static_cast<int>(input)];
  return a ? &*a : nullptr;
}

// Writes the bindings with the same names that key_from_name, pad_input_from_name and parse_action
// look up, keys in the order they were first bound and pad inputs in the order of PadInput.
std::string Bindings::settings_section(std::string_view game_keys) const {
  // Wrapped by code because the caller's words about the game's keys can be of any length; the
  // gamepad's text below is fixed and already broken into lines.
  std::string t = comment_lines(
      "Keys: \"key NAME = WHAT\". NAME is a letter, digit or sign as the key shows it without Shift, or "
      "space, esc, enter, backspace, tab, up, down, left, right, home, end, page-up, page-down, insert, "
      "delete, pause, f1 to f12, keypad-0 to keypad-9, keypad-period, keypad-enter, keypad-divide, "
      "keypad-multiply, keypad-minus or keypad-plus. WHAT is " +
      std::string(game_keys) +
      ", or one of the window's own: pause, volume-down, volume-up, mute, screenshot, fullscreen, speed (the "
      "game's speed one step slower, from the slowest back to full); or none. "
      "A key not named here types what it shows. F11 and Alt+Enter always switch fullscreen.");
  for (const KeyBinding& k : keys_) {
    // A key bound to nothing still gets its line, ending in "none", so the choice is kept in the
    // file.
    t += "key " + name_of_key({k.named, k.character, {}}) + " = " + action_name(k.action) + "\n";
  }
  t += "\n";
  t += "# Gamepad: \"pad NAME = WHAT\", WHAT as for keys. NAME is a face button by\n";
  t += "# where it sits (south, east, west, north), back, start, left-shoulder,\n";
  t += "# right-shoulder, dpad-up, dpad-down, dpad-left, dpad-right, or the left\n";
  t += "# stick pushed one way: stick-up, stick-down, stick-left, stick-right.\n";
  for (int i = 0; i < kPadInputs; ++i) {
    // Inputs that were never bound get no line, while those bound to an empty action are written
    // as "none".
    if (pad_[i]) t += "pad " + std::string(kPadNames[i]) + " = " + action_name(*pad_[i]) + "\n";
  }
  return t;
}

}  // namespace wumple
