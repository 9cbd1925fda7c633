// The command line of the windowed game: what each option asks for, read
// into one record; the usage and help texts. The game itself has no
// command line: every option is the host's or the launcher's.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wumple {

struct CommandLine {
  bool help = false;
  bool version = false;
  std::optional<bool> fullscreen;                // --fullscreen, or --window
  std::optional<std::pair<int, int>> window;     // --window WxH
  std::optional<int> volume;                     // --volume N
  bool mute = false;                             // --mute
  std::optional<int> speed;                      // --speed PERCENT
  std::optional<std::string> data;               // --data DIR: the game's folder
  std::optional<std::string> record;             // --record FILE: this run's recording
  std::optional<std::string> replay;             // --replay FILE: a recording played first
  // What is wrong with the command line, or empty.
  std::string error;
};

// Reads the arguments after the program's name. "--name=value" is taken
// as "--name value"; a later option wins over an earlier one.
CommandLine read_command_line(const std::vector<std::string>& args);

// The one usage line, and the whole help text.
std::string usage_line(const std::string& program);
std::string help_text(const std::string& program);

}  // namespace wumple
