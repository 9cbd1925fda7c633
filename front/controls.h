// The game's controls, as both programs offer them: the keys and gamepad
// inputs that play it unless the player binds them otherwise, and what the
// settings file says about the game's keys. The arrows and the keypad steer
// as the letters do, Pause pauses, F1 to F3 the sound, F12 a screen shot;
// the pad steers, jumps, leaves and picks the menu's 1 to 5.
#pragma once

#include <string>
#include <string_view>

#include "host/common/input/bindings.h"

namespace wumple {

// The default bindings of keys and pad inputs.
Bindings default_bindings();

// The game's keys as the settings file's comment names them, for "WHAT is
// ..." of a binding line.
std::string_view game_keys_words();

// The settings file's section of `bindings`, with the words about the
// game's keys.
std::string bindings_section(const Bindings& bindings);

}  // namespace wumple
