// The table from SDL's key codes to the shared key names.
#include "host/sdl/sdl_keys.h"

namespace wumple {

namespace {

// The SDL keys that are not printable characters, as the key map names them.
struct SdlKey {
  SDL_Keycode sym;
  NamedKey key;
};
// Searched from the top for an exact key code. Both shift keys share one name, so nothing after
// this table can tell left from right, while the keypad's digits and enter keep names apart from
// the main ones.
constexpr SdlKey kSdlKeys[] = {
    {SDLK_ESCAPE, NamedKey::escape},
    {SDLK_RETURN, NamedKey::enter},
    {SDLK_BACKSPACE, NamedKey::backspace},
    {SDLK_TAB, NamedKey::tab},
    {SDLK_LSHIFT, NamedKey::shift},
    {SDLK_RSHIFT, NamedKey::shift},
    {SDLK_UP, NamedKey::up},
    {SDLK_DOWN, NamedKey::down},
    {SDLK_LEFT, NamedKey::left},
    {SDLK_RIGHT, NamedKey::right},
    {SDLK_HOME, NamedKey::home},
    {SDLK_END, NamedKey::end},
    {SDLK_PAGEUP, NamedKey::page_up},
    {SDLK_PAGEDOWN, NamedKey::page_down},
    {SDLK_INSERT, NamedKey::insert},
    {SDLK_DELETE, NamedKey::delete_key},
    {SDLK_F1, NamedKey::f1},
    {SDLK_F2, NamedKey::f2},
    {SDLK_F3, NamedKey::f3},
    {SDLK_F4, NamedKey::f4},
    {SDLK_F5, NamedKey::f5},
    {SDLK_F6, NamedKey::f6},
    {SDLK_F7, NamedKey::f7},
    {SDLK_F8, NamedKey::f8},
    {SDLK_F9, NamedKey::f9},
    {SDLK_F10, NamedKey::f10},
    {SDLK_F11, NamedKey::f11},
    {SDLK_F12, NamedKey::f12},
    {SDLK_PAUSE, NamedKey::pause},
    {SDLK_KP_0, NamedKey::keypad_0},
    {SDLK_KP_1, NamedKey::keypad_1},
    {SDLK_KP_2, NamedKey::keypad_2},
    {SDLK_KP_3, NamedKey::keypad_3},
    {SDLK_KP_4, NamedKey::keypad_4},
    {SDLK_KP_5, NamedKey::keypad_5},
    {SDLK_KP_6, NamedKey::keypad_6},
    {SDLK_KP_7, NamedKey::keypad_7},
    {SDLK_KP_8, NamedKey::keypad_8},
    {SDLK_KP_9, NamedKey::keypad_9},
    {SDLK_KP_PERIOD, NamedKey::keypad_period},
    {SDLK_KP_ENTER, NamedKey::keypad_enter},
    {SDLK_KP_DIVIDE, NamedKey::keypad_divide},
    {SDLK_KP_MULTIPLY, NamedKey::keypad_multiply},
    {SDLK_KP_MINUS, NamedKey::keypad_minus},
    {SDLK_KP_PLUS, NamedKey::keypad_plus},
};

}  // namespace

// The values fill KeyModifiers by position: shift, caps, ctrl, alt, num. Reordering its fields
// would silently swap modifiers. The shift, ctrl and alt masks each cover the left and the right
// key, so either one sets the flag.
KeyModifiers key_modifiers(Uint16 mod) {
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CAPS) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0,
          (mod & KMOD_NUM) != 0};
}

HostKey host_key(SDL_Keycode sym, Uint16 mod) {
  HostKey key;
  key.mods = key_modifiers(mod);
  for (const SdlKey& k : kSdlKeys) {
    if (k.sym == sym) {
      key.named = k.key;
      return key;
    }
  }
  // Only printable ASCII becomes a character. The A key arrives as 97 and gives 'a' even with
  // shift held, which shows only in the modifiers. A code outside the range and not in the table,
  // such as 233, leaves the key with nothing but its modifiers set.
  if (sym >= 32 && sym <= 126) key.character = static_cast<char>(sym);
  return key;
}

}  // namespace wumple
