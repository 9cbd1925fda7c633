// The player's settings of a windowed host: what the settings file says,
// how it is read (a broken line is reported with its number and the rest is
// used), the commented file written on the first run, and how remembered
// values go back into the file without losing anything else in it. Plain
// text in, plain text out: where the file lives is the host's business
// (settings_path below for a desktop).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/common/picture/scaler.h"
#include "host/common/settings/assists.h"

namespace wumple {

// What a binding line gives: the input ("key Up", "pad south") and what it
// does, both as written; the bindings read them (host/common/input/bindings.h).
struct BindingLine {
  int line = 0;
  std::string device;  // "key" or "pad"
  std::string input;
  std::string action;
};

struct Settings {
  bool fullscreen = false;
  int window_width = 960, window_height = 720;
  Scaling scaling = Scaling::sharp;
  int volume = 100;  // per cent of the speaker's usual level
  bool mute = false;
  bool pause_on_focus_loss = true;
  AssistSettings assists;
  // The binding lines, in the file's order; later lines win.
  std::vector<BindingLine> bindings;
};

// A line of the settings file that could not be used.
struct SettingsProblem {
  int line;
  std::string message;
};

// The settings of `text` over the defaults: every good line applied in
// order, every broken one left out and reported.
Settings read_settings(std::string_view text, std::vector<SettingsProblem>& problems);

// The file written on the first run: every setting at its default with a
// comment saying what it does, then `binding_section` (the bindings'
// own commented lines).
std::string default_settings_text(std::string_view binding_section);

// The values a run remembers (fullscreen, window, volume, mute) as the
// file writes them.
std::vector<std::pair<std::string, std::string>> remembered_values(const Settings& s);

// `text` with each named value set: the last line that sets it is
// rewritten in place (its comment kept), a value set nowhere is added at
// the end; every other line, broken ones included, stays as it was.
std::string update_settings_text(std::string_view text,
                                 const std::vector<std::pair<std::string, std::string>>& values);

// How a value is written, and read back.
std::string yes_no(bool value);
std::string scaling_name(Scaling s);
std::optional<std::pair<int, int>> parse_window_size(std::string_view text);
std::optional<int> parse_volume(std::string_view text);

// Where a desktop keeps the file: $XDG_CONFIG_HOME/wumple/settings.conf,
// else ~/.config/wumple/settings.conf (empty when neither is known).
std::string settings_path(const char* xdg_config_home, const char* home);

}  // namespace wumple
