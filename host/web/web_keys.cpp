// The page's key codes as a table: the printable keys with their unshifted
// US characters and the named keys; the standard gamepad's buttons; the
// page's input events given to the window's pieces.
#include "host/web/web_keys.h"

#include <iterator>
#include <string_view>

#include "host/web/page.h"

namespace wumple {

namespace {

// The physical keys the game may read, by the browser's key code. A row's
// place in the table is its key's id (counted from 1).
struct CodeKey {
  // Compared whole and with case by web_key(), so a row must spell the browser's code exactly.
  std::string_view code;
  // NamedKey::none in the rows of printable keys, which carry a character instead.
  NamedKey named;
  // 0 in the rows of named keys; each row sets either this or `named`, not both.
  char character;
};
// A row put in the middle renumbers every key after it. Keys that share a name still have their
// own ids: ShiftLeft is 53 and ShiftRight 54, both NamedKey::shift, so one can be told from the
// other when it is let go.
constexpr CodeKey kCodeKeys[] = {
    {"KeyA", NamedKey::none, 'a'}, {"KeyB", NamedKey::none, 'b'}, {"KeyC", NamedKey::none, 'c'},
    {"KeyD", NamedKey::none, 'd'}, {"KeyE", NamedKey::none, 'e'}, {"KeyF", NamedKey::none, 'f'},
    {"KeyG", NamedKey::none, 'g'}, {"KeyH", NamedKey::none, 'h'}, {"KeyI", NamedKey::none, 'i'},
    {"KeyJ", NamedKey::none, 'j'}, {"KeyK", NamedKey::none, 'k'}, {"KeyL", NamedKey::none, 'l'},
    {"KeyM", NamedKey::none, 'm'}, {"KeyN", NamedKey::none, 'n'}, {"KeyO", NamedKey::none, 'o'},
    {"KeyP", NamedKey::none, 'p'}, {"KeyQ", NamedKey::none, 'q'}, {"KeyR", NamedKey::none, 'r'},
    {"KeyS", NamedKey::none, 's'}, {"KeyT", NamedKey::none, 't'}, {"KeyU", NamedKey::none, 'u'},
    {"KeyV", NamedKey::none, 'v'}, {"KeyW", NamedKey::none, 'w'}, {"KeyX", NamedKey::none, 'x'},
    {"KeyY", NamedKey::none, 'y'}, {"KeyZ", NamedKey::none, 'z'},
    {"Digit0", NamedKey::none, '0'}, {"Digit1", NamedKey::none, '1'}, {"Digit2", NamedKey::none, '2'},
    {"Digit3", NamedKey::none, '3'}, {"Digit4", NamedKey::none, '4'}, {"Digit5", NamedKey::none, '5'},
    {"Digit6", NamedKey::none, '6'}, {"Digit7", NamedKey::none, '7'}, {"Digit8", NamedKey::none, '8'},
    {"Digit9", NamedKey::none, '9'},
    {"Space", NamedKey::none, ' '},
    {"Minus", NamedKey::none, '-'},
    {"Equal", NamedKey::none, '='},
    {"BracketLeft", NamedKey::none, '['},
    {"BracketRight", NamedKey::none, ']'},
    {"Backslash", NamedKey::none, '\\'},
    {"Semicolon", NamedKey::none, ';'},
    {"Quote", NamedKey::none, '\''},
    {"Comma", NamedKey::none, ','},
    {"Period", NamedKey::none, '.'},
    {"Slash", NamedKey::none, '/'},
    {"Backquote", NamedKey::none, '`'},
    {"Escape", NamedKey::escape, 0},
    {"Enter", NamedKey::enter, 0},
    {"Backspace", NamedKey::backspace, 0},
    {"Tab", NamedKey::tab, 0},
    {"ShiftLeft", NamedKey::shift, 0},
    {"ShiftRight", NamedKey::shift, 0},
    {"ArrowUp", NamedKey::up, 0},
    {"ArrowDown", NamedKey::down, 0},
    {"ArrowLeft", NamedKey::left, 0},
    {"ArrowRight", NamedKey::right, 0},
    {"Home", NamedKey::home, 0},
    {"End", NamedKey::end, 0},
    {"PageUp", NamedKey::page_up, 0},
    {"PageDown", NamedKey::page_down, 0},
    {"Insert", NamedKey::insert, 0},
    {"Delete", NamedKey::delete_key, 0},
    {"F1", NamedKey::f1, 0}, {"F2", NamedKey::f2, 0}, {"F3", NamedKey::f3, 0}, {"F4", NamedKey::f4, 0},
    {"F5", NamedKey::f5, 0}, {"F6", NamedKey::f6, 0}, {"F7", NamedKey::f7, 0}, {"F8", NamedKey::f8, 0},
    {"F9", NamedKey::f9, 0}, {"F10", NamedKey::f10, 0}, {"F11", NamedKey::f11, 0}, {"F12", NamedKey::f12, 0},
    {"Numpad0", NamedKey::keypad_0, 0},
    {"Numpad1", NamedKey::keypad_1, 0},
    {"Numpad2", NamedKey::keypad_2, 0},
    {"Numpad3", NamedKey::keypad_3, 0},
    {"Numpad4", NamedKey::keypad_4, 0},
    {"Numpad5", NamedKey::keypad_5, 0},
    {"Numpad6", NamedKey::keypad_6, 0},
    {"Numpad7", NamedKey::keypad_7, 0},
    {"Numpad8", NamedKey::keypad_8, 0},
    {"Numpad9", NamedKey::keypad_9, 0},
    {"NumpadDecimal", NamedKey::keypad_period, 0},
    {"NumpadEnter", NamedKey::keypad_enter, 0},
    {"NumpadDivide", NamedKey::keypad_divide, 0},
    {"NumpadMultiply", NamedKey::keypad_multiply, 0},
    {"NumpadSubtract", NamedKey::keypad_minus, 0},
    {"NumpadAdd", NamedKey::keypad_plus, 0},
    {"Pause", NamedKey::pause, 0},
};

// The buttons of the browser's standard gamepad, by index.
constexpr std::optional<PadInput> kPadButtons[] = {
    PadInput::south,          PadInput::east,     PadInput::west,      PadInput::north,
    PadInput::left_shoulder,  PadInput::right_shoulder, std::nullopt,  std::nullopt,
    PadInput::back,           PadInput::start,    std::nullopt,        std::nullopt,
    PadInput::dpad_up,        PadInput::dpad_down, PadInput::dpad_left, PadInput::dpad_right,
};

}  // namespace

// The modifiers are filled in for any code, while the id, name and character are set only when the
// table has the code; otherwise they stay as WebKey starts them. The character stays unshifted:
// "Digit1" with kShift gives '1', id 28 and mods.shift set.
WebKey web_key(const std::string& code, int modifiers) {
  WebKey k;
  k.key.mods.shift = (modifiers & page::kShift) != 0;
  k.key.mods.ctrl = (modifiers & page::kCtrl) != 0;
  k.key.mods.alt = (modifiers & page::kAlt) != 0;
  k.key.mods.caps_lock = (modifiers & page::kCapsLock) != 0;
  k.key.mods.num_lock = (modifiers & page::kNumLock) != 0;
  for (std::size_t i = 0; i < std::size(kCodeKeys); ++i) {
    if (kCodeKeys[i].code != code) continue;
    // The place counted from 1: "KeyA" at 0 gets 1, "Digit0" at 26 gets 27.
    k.id = static_cast<int>(i) + 1;
    k.key.named = kCodeKeys[i].named;
    k.key.character = kCodeKeys[i].character;
    break;
  }
  return k;
}

// No input comes back both for an index outside the table and for a button without a use: 12 gives
// dpad_up, while 6, 16 and -1 all give nullopt.
std::optional<PadInput> web_pad_button(int index) {
  // The size is cast to int so that the comparison stays signed, and both ends are tested before
  // the table is read.
  if (index < 0 || index >= static_cast<int>(std::size(kPadButtons))) return std::nullopt;
  return kPadButtons[index];
}

}  // namespace wumple

namespace wumple {

// True means the event is dealt with, even if its key or button maps to nothing; on false
// WebHost::event() handles it itself.
bool PageInputs::take(Machine& m, const page::KeyEvent& e, double now) {
  switch (e.kind) {
    case page::KeyEvent::down: {
      const WebKey k = web_key(e.code, e.modifiers);
      // Taken from every key event, down or up and known code or not, so it holds the modifiers as
      // last reported.
      mods_ = k.key.mods;
      inputs_.key_down(m, k.key, k.id, now);
      return true;
    }
    case page::KeyEvent::up: {
      const WebKey k = web_key(e.code, e.modifiers);
      mods_ = k.key.mods;
      // A release goes by the id alone, which depends on the code and not on the modifiers: Shift
      // and A pressed, then Shift let go before A, still releases id 1.
      inputs_.key_up(m, k.id);
      return true;
    }
    case page::KeyEvent::pad_button:
      // For a pad button `modifiers` carries its state: nonzero is pressed, 0 released.
      if (const std::optional<PadInput> input = web_pad_button(e.index)) inputs_.pad(m, *input, e.modifiers != 0, now);
      return true;
    case page::KeyEvent::pad_stick: {
      // Must be read before move(), which updates the stick's state.
      const std::optional<PadInput> before = stick_input(stick_.held());
      const std::optional<PadInput> after = stick_input(stick_.move(e.x, e.y));
      // Only a change of direction goes on, so small movements within one direction send no
      // further presses.
      if (before != after) {
        // The old direction is released before the new one is pressed: from left to up sends left
        // released, then up pressed; back to the centre sends only the release.
        if (before) inputs_.pad(m, *before, false, now);
        if (after) inputs_.pad(m, *after, true, now);
      }
      return true;
    }
    case page::KeyEvent::pad_gone:
      // Forgets the direction held. Were it kept, the same push on a pad connected later would
      // look like no change and send no press.
      stick_ = PadStick();
      inputs_.pad_gone(m);
      return true;
    // Focus loss, clicks, settings and page actions are left to the caller.
    default:
      return false;
  }
}

}  // namespace wumple
