// Keys as every host sees them, whatever its keyboard events look like (SDL
// key codes, a browser's key events), and the game's key string of each:
// printable characters as typed on a US keyboard, Shift and Caps Lock
// respected; Esc, Enter, Backspace and Tab as their control characters;
// arrows, function keys and the other extended keys as character 0 then
// the scan code.
#pragma once

#include <optional>
#include <string>

namespace wumple {

// The keys that are not a printable character.
enum class NamedKey {
  none,  // a printable character's key (HostKey::character), or a key unknown to the game
  escape,
  enter,
  backspace,
  tab,
  shift,  // either shift key, on its own
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  insert,
  delete_key,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  pause,  // the window's own (host/common/input/bindings.h); the game reads nothing for it
  keypad_0,
  keypad_1,
  keypad_2,
  keypad_3,
  keypad_4,
  keypad_5,
  keypad_6,
  keypad_7,
  keypad_8,
  keypad_9,
  keypad_period,
  keypad_enter,
  keypad_divide,
  keypad_multiply,
  keypad_minus,
  keypad_plus,
};

// The modifier keys held, and the lock keys on, when a key goes down.
struct KeyModifiers {
  bool shift = false;
  bool caps_lock = false;
  bool ctrl = false;
  bool alt = false;
  bool num_lock = false;
};

// One key press as a host reports it.
struct HostKey {
  NamedKey named = NamedKey::none;
  // With `named` none: the character the key gives on a US keyboard without
  // Shift ('a', '1', ';', ' '); 0 for a key that gives none.
  char character = 0;
  KeyModifiers mods;
};

// The game's key string for a key press, or nothing when the key means
// nothing to the game. A shift key alone gives the empty string: a press
// that ends a wait for a key and puts nothing in the buffer.
std::optional<std::string> game_key(const HostKey& key);

// F11 and Alt+Enter toggle fullscreen; they never reach the game.
bool toggles_fullscreen(const HostKey& key);

}  // namespace wumple
