// What the player's keys and gamepad buttons do: give the game one of its
// own key strings, or do one of the window's own things (pause, volume,
// screen shot, fullscreen). A key that is not bound types what it always
// has (host/common/input/key_map.h). The mechanism for every host with a
// keyboard or a gamepad: the settings file's lines ("key up = q", "pad south
// = space") and the commented section that the first run writes. Which keys
// the game is played with is the programs' to say (front/controls.h).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/input/key_map.h"
#include "host/common/settings/settings.h"

namespace wumple {

// The window's own things a key or button can do; none of them reaches
// the game.
enum class HostAction { none, pause, volume_down, volume_up, mute, screenshot, fullscreen, speed };

// What an input does: the game's key string `game_key` when `host` is
// none; nothing at all when both are empty (bound to "none").
struct Action {
  std::string game_key;
  HostAction host = HostAction::none;
  bool operator==(const Action&) const = default;
};

// The gamepad's inputs, by where they sit on the standard layout (a
// game controller, a browser's standard gamepad): the four face buttons
// by compass, the d-pad, and the left stick pushed one way.
enum class PadInput {
  south,
  east,
  west,
  north,
  back,
  start,
  left_shoulder,
  right_shoulder,
  dpad_up,
  dpad_down,
  dpad_left,
  dpad_right,
  stick_up,
  stick_down,
  stick_left,
  stick_right,
};
inline constexpr int kPadInputs = 16;

// An action as the settings file writes it: one of the game's key names
// (platform/key_names.h: a character, space, esc, enter, up, ...), a host
// action (pause, volume-down, volume-up, mute, screenshot, fullscreen), or
// none.
std::optional<Action> parse_action(std::string_view text);
std::string action_name(const Action& action);

// The names of keys and pad inputs in the settings file.
std::optional<HostKey> key_from_name(std::string_view name);
std::string name_of_key(const HostKey& key);
std::optional<PadInput> pad_input_from_name(std::string_view name);
std::string name_of_pad_input(PadInput input);

class Bindings {
 public:
  // Nothing bound: every key types what it always has; the pad does nothing.
  Bindings() = default;
  // Binding lines of a settings file, over these; a line naming no key or
  // pad input, or no action, is reported and left out.
  void apply(const std::vector<BindingLine>& lines, std::vector<SettingsProblem>& problems);

  // What a key press does when its key is bound (whatever the modifiers),
  // else nothing: it types.
  const Action* key(const HostKey& key) const;
  // What a pad input does, if anything.
  const Action* pad(PadInput input) const;

  void bind_key(const HostKey& key, Action action);
  void bind_pad(PadInput input, Action action);

  // The settings file's section of bindings: these, one a line, after
  // comments that say how to write them; `game_keys` names the game's keys
  // ("a key of the game (...)").
  std::string settings_section(std::string_view game_keys) const;

 private:
  struct KeyBinding {
    NamedKey named;
    char character;
    Action action;
  };
  std::vector<KeyBinding> keys_;
  std::array<std::optional<Action>, kPadInputs> pad_{};
};

}  // namespace wumple
