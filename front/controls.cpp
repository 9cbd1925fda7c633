// The game's default controls as tables: keys, then pad inputs.
#include "front/controls.h"

#include "platform/key_names.h"

namespace wumple {

namespace {

Action game(std::string_view name) { return {*key_named(name), HostAction::none}; }
Action host(HostAction a) { return {"", a}; }
HostKey named(NamedKey k) { return {k, 0, {}}; }

// The default keys: the arrows and the keypad steer as the letters do
// (p east, o west, q north-east, a south-west), the keypad's 0 jumps; the
// host's keys sit where the game reads nothing.
struct DefaultKey {
  HostKey key;
  Action action;
};
const DefaultKey kDefaultKeys[] = {
    {named(NamedKey::right), game("p")},
    {named(NamedKey::left), game("o")},
    {named(NamedKey::up), game("q")},
    {named(NamedKey::down), game("a")},
    {named(NamedKey::keypad_6), game("p")},
    {named(NamedKey::keypad_4), game("o")},
    {named(NamedKey::keypad_8), game("q")},
    {named(NamedKey::keypad_9), game("q")},
    {named(NamedKey::keypad_2), game("a")},
    {named(NamedKey::keypad_1), game("a")},
    {named(NamedKey::keypad_0), game("space")},
    {named(NamedKey::pause), host(HostAction::pause)},
    {named(NamedKey::f1), host(HostAction::mute)},
    {named(NamedKey::f2), host(HostAction::volume_down)},
    {named(NamedKey::f3), host(HostAction::volume_up)},
    {named(NamedKey::f8), host(HostAction::speed)},
    {named(NamedKey::f12), host(HostAction::screenshot)},
};

// The default pad: the d-pad and the stick steer, south jumps, east is
// Esc, Start pauses, and the rest give the menu's five keys.
struct DefaultPad {
  PadInput input;
  Action action;
};
const DefaultPad kDefaultPad[] = {
    {PadInput::dpad_right, game("p")},  {PadInput::dpad_left, game("o")},  {PadInput::dpad_up, game("q")},
    {PadInput::dpad_down, game("a")},   {PadInput::stick_right, game("p")}, {PadInput::stick_left, game("o")},
    {PadInput::stick_up, game("q")},    {PadInput::stick_down, game("a")},  {PadInput::south, game("space")},
    {PadInput::east, game("esc")},      {PadInput::start, host(HostAction::pause)}, {PadInput::west, game("1")},
    {PadInput::left_shoulder, game("2")}, {PadInput::right_shoulder, game("3")}, {PadInput::north, game("4")},
    {PadInput::back, game("5")},
};

}  // namespace

Bindings default_bindings() {
  Bindings b;
  for (const DefaultKey& k : kDefaultKeys) b.bind_key(k.key, k.action);
  for (const DefaultPad& p : kDefaultPad) b.bind_pad(p.input, p.action);
  return b;
}

std::string_view game_keys_words() {
  return "a key of the game (p east, o west, q north-east, a south-west, space jump, esc leave the level, "
         "1 to 5 the menu; any character, enter, up, down, left, right)";
}

std::string bindings_section(const Bindings& bindings) { return bindings.settings_section(game_keys_words()); }

}  // namespace wumple
