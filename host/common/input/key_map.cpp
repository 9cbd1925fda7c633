// The map from a host's key presses to the game's key strings, as tables:
// the keys with a fixed string, the extended keys and their scan codes, the
// keypad, and what Shift makes of the printable keys.
#include "host/common/input/key_map.h"

#include <cstring>
#include <string_view>

#include "platform/key_names.h"

namespace wumple {

namespace {

// Keys that give the same string whatever the modifiers.
struct FixedKey {
  NamedKey key;
  std::string_view chars;
};
constexpr FixedKey kFixedKeys[] = {
    {NamedKey::escape, kKeyEsc},
    {NamedKey::enter, kKeyEnter},
    {NamedKey::keypad_enter, kKeyEnter},
    {NamedKey::backspace, "\b"},
    {NamedKey::shift, kShiftPress},
    {NamedKey::keypad_divide, "/"},
    {NamedKey::keypad_multiply, "*"},
    {NamedKey::keypad_minus, "-"},
    {NamedKey::keypad_plus, "+"},
};

// Keys that give character 0 and their scan code. F11 is the window's
// fullscreen toggle and gives the game nothing.
struct ExtendedKey {
  NamedKey key;
  int scan;
};
constexpr ExtendedKey kExtendedKeys[] = {
    {NamedKey::up, 72},
    {NamedKey::down, 80},
    {NamedKey::left, 75},
    {NamedKey::right, 77},
    {NamedKey::home, 71},
    {NamedKey::end, 79},
    {NamedKey::page_up, 73},
    {NamedKey::page_down, 81},
    {NamedKey::insert, 82},
    {NamedKey::delete_key, 83},
    {NamedKey::f1, 59},
    {NamedKey::f2, 60},
    {NamedKey::f3, 61},
    {NamedKey::f4, 62},
    {NamedKey::f5, 63},
    {NamedKey::f6, 64},
    {NamedKey::f7, 65},
    {NamedKey::f8, 66},
    {NamedKey::f9, 67},
    {NamedKey::f10, 68},
    {NamedKey::f12, 134},
};

// Shift+Tab is an extended key of its own.
constexpr int kBackTabScan = 15;

// The keypad: its character with Num Lock on (or Shift with it off), else
// the key it doubles as.
struct KeypadKey {
  NamedKey key;
  char digit;
  int scan;  // 0: none
};
constexpr KeypadKey kKeypadKeys[] = {
    {NamedKey::keypad_0, '0', 82},       // Ins
    {NamedKey::keypad_1, '1', 79},       // End
    {NamedKey::keypad_2, '2', 80},       // Down
    {NamedKey::keypad_3, '3', 81},       // Page Down
    {NamedKey::keypad_4, '4', 75},       // Left
    {NamedKey::keypad_5, '5', 0},        // nothing
    {NamedKey::keypad_6, '6', 77},       // Right
    {NamedKey::keypad_7, '7', 71},       // Home
    {NamedKey::keypad_8, '8', 72},       // Up
    {NamedKey::keypad_9, '9', 73},       // Page Up
    {NamedKey::keypad_period, '.', 83},  // Del
};

// What Shift makes of the keys that are not letters.
constexpr const char* kUnshifted = "1234567890-=[]\\;',./`";
constexpr const char* kShifted = "!@#$%^&*()_+{}|:\"<>?~";

std::string extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

}  // namespace

std::optional<std::string> game_key(const HostKey& key) {
  const KeyModifiers& mods = key.mods;
  if (key.named == NamedKey::tab) return mods.shift ? extended(kBackTabScan) : "\t";
  for (const FixedKey& k : kFixedKeys) {
    if (k.key == key.named) return std::string(k.chars);
  }
  for (const ExtendedKey& k : kExtendedKeys) {
    if (k.key == key.named) return extended(k.scan);
  }
  for (const KeypadKey& k : kKeypadKeys) {
    if (k.key != key.named) continue;
    if (mods.num_lock != mods.shift) return std::string(1, k.digit);
    if (k.scan == 0) return std::nullopt;
    return extended(k.scan);
  }
  char c = key.character;
  if (key.named != NamedKey::none || mods.alt || c < 32 || c > 126) return std::nullopt;
  if (c >= 'a' && c <= 'z') {
    if (mods.ctrl) return std::string(1, static_cast<char>(c - 'a' + 1));
    if (mods.shift != mods.caps_lock) c = static_cast<char>(c - 'a' + 'A');
    return std::string(1, c);
  }
  if (mods.ctrl) return std::nullopt;
  if (mods.shift) {
    if (const char* p = std::strchr(kUnshifted, c)) c = kShifted[p - kUnshifted];
  }
  return std::string(1, c);
}

bool toggles_fullscreen(const HostKey& key) {
  return key.named == NamedKey::f11 ||
         (key.mods.alt && (key.named == NamedKey::enter || key.named == NamedKey::keypad_enter));
}

}  // namespace wumple
