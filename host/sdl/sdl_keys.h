// SDL's keys as the key description every host shares (host/common/input/key_map.h):
// the SDL glue of the keyboard, kept apart from the window so that another
// SDL front end (gamepads, key settings) reads keys the same way.
#pragma once

#include <SDL.h>

#include "host/common/input/key_map.h"

namespace wumple {

// The modifiers and lock keys of SDL's modifier state.
KeyModifiers key_modifiers(Uint16 mod);

// An SDL key with its modifiers: a named key, or the character of a
// printable key (SDL gives a letter key its lower case).
HostKey host_key(SDL_Keycode sym, Uint16 mod);

}  // namespace wumple
