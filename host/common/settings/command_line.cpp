// The windowed game's options, one at a time, with the usage and help
// texts that name them.
#include "host/common/settings/command_line.h"

#include "host/common/settings/settings.h"

namespace wumple {

CommandLine read_command_line(const std::vector<std::string>& args) {
  CommandLine c;
  // Reading stops at the first error, so the message is about the earliest wrong option and a
  // later one cannot overwrite it.
  for (std::size_t i = 0; i < args.size() && c.error.empty(); ++i) {
    std::string option = args[i];
    std::optional<std::string> attached;
    // Just the long options are split at "="; the split is at the first one, so "--data=a=b" gives
    // the value "a=b".
    if (option.rfind("--", 0) == 0) {
      if (const std::size_t eq = option.find('='); eq != std::string::npos) {
        // The value must be copied out before resize cuts it off the option.
        attached = option.substr(eq + 1);
        option.resize(eq);
      }
    }
    // The option's value: attached with "=", else the next argument.
    auto value = [&]() -> std::optional<std::string> {
      // An attached value may be empty, as in "--data=", and still counts as given; options that
      // cannot use an empty one check for it themselves.
      if (attached) return attached;
      // This moves the loop's own index past the value, so value() may be called once at most for
      // each option. The next argument is taken as it stands, even if it begins with dashes.
      if (i + 1 < args.size()) return args[++i];
      c.error = option + " needs a value";
      return std::nullopt;
    };
    auto no_value = [&] {
      if (attached) c.error = option + " takes no value";
      // The result tells the caller whether to set its flag: "--mute=1" leaves an error and the
      // flag unset.
      return !attached;
    };
    if (option == "--help" || option == "-h") {
      if (no_value()) c.help = true;
    } else if (option == "--version") {
      if (no_value()) c.version = true;
    } else if (option == "--fullscreen") {
      if (no_value()) c.fullscreen = true;
    } else if (option == "--mute") {
      if (no_value()) c.mute = true;
    } else if (option == "--window") {
      const std::optional<std::string> v = value();
      // This break leaves the loop over the arguments; value() has already set the error.
      if (!v) break;
      c.window = parse_window_size(*v);
      if (!c.window) c.error = "--window takes WIDTHxHEIGHT (at least 160x120), not \"" + *v + "\"";
      // A window size also asks for windowed mode. An explicit false differs from an unset value,
      // which says nothing about fullscreen. Order decides: "--fullscreen --window 800x600" ends
      // as false, the reverse order as true.
      c.fullscreen = false;
    } else if (option == "--volume") {
      const std::optional<std::string> v = value();
      if (!v) break;
      c.volume = parse_volume(*v);
      if (!c.volume) c.error = "--volume takes a whole number from 0 to 100, not \"" + *v + "\"";
    } else if (option == "--speed") {
      const std::optional<std::string> v = value();
      if (!v) break;
      c.speed = parse_speed(*v);
      if (!c.speed) c.error = "--speed takes 50, 60, 70, 80, 90 or 100 (per cent), not \"" + *v + "\"";
    } else if (option == "--data") {
      const std::optional<std::string> v = value();
      if (!v) break;
      if (v->empty()) c.error = "--data needs a folder";
      c.data = *v;
    } else if (option == "--record" || option == "--replay") {
      // Both options share this branch. `option` has lost any "=value" by now, so it can name
      // itself in the message and choose the field to fill.
      const std::optional<std::string> v = value();
      if (!v) break;
      if (v->empty()) c.error = option + " needs a file";
      (option == "--record" ? c.record : c.replay) = *v;
    } else {
      // The argument is quoted whole, with any "=value". value() was not called on this path, so
      // `i` still points at it.
      c.error = "unknown option \"" + args[i] + "\"";
    }
  }
  // Options read before an error stay in the record, so a caller has to look at `error` before
  // using the rest.
  return c;
}

// The line has no line end of its own; help_text adds one before going on.
std::string usage_line(const std::string& program) {
  return "usage: " + program +
         " [--help] [--version] [--fullscreen] [--window WxH] [--volume N] [--mute] [--speed PERCENT]"
         " [--data DIR] [--record FILE] [--replay FILE]";
}

std::string help_text(const std::string& program) {
  return usage_line(program) +
         "\n"
         "Steer a round worm over slanted tiles to the purple pellet.\n"
         "\n"
         "  --help          this text\n"
         "  --version       the game's version\n"
         "  --fullscreen    start fullscreen\n"
         "  --window WxH    start in a window of W by H pixels\n"
         "  --volume N      sound level from 0 to 100\n"
         "  --mute          start with the sound off\n"
         "  --speed PERCENT the game's speed, 50 to 100 in steps of 10: the whole\n"
         "                  game runs slower, its recordings stay exact (F8 steps it)\n"
         "  --data DIR      play in DIR: the level files are read there and the\n"
         "                  random level is written there\n"
         "  --record FILE   record this run into FILE (every run is recorded in\n"
         "                  the player's folder anyway)\n"
         "  --replay FILE   play the recording FILE at its pace (F10: fast), then\n"
         "                  hand the game to the player\n"
         "\n"
         "The options count for this run; the settings file\n"
         "($XDG_CONFIG_HOME/wumple/settings.conf, else ~/.config/wumple/settings.conf)\n"
         "keeps them between runs. See wumple(6).\n";
}

}  // namespace wumple
