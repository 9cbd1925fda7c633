// wumple: the game in a window. Reads the command line and the player's
// settings file (writing it on the first run), moves into the game's
// folder, opens the windowed host and runs the game there until it ends,
// the window closes or a failure is shown. Every run is recorded into the
// player's folder, and can be resumed, saved and replayed
// (host/common/runs/session.h). A failure shows on the game's
// screen exactly as the machine prints it; stderr and the window's title
// add which file and folder it was about and what the player can do.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "front/controls.h"
#include "front/game_progress.h"
#include "front/game_title.h"
#include "front/worm_icon.h"
#include "host/capture/screen_image.h"
#include "host/common/input/bindings.h"
#include "host/common/settings/command_line.h"
#include "host/common/runs/script.h"
#include "host/common/runs/session.h"
#include "host/common/settings/settings.h"
#include "host/common/settings/settings_file.h"
#include "host/common/clock/time_of_day.h"
#include "host/sdl/message_box.h"
#include "host/sdl/sdl_host.h"
#include "level/game_state.h"
#include "platform/machine.h"
#include "shell/game.h"

namespace {

using namespace wumple;

std::string current_folder() {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string(".") : here.string();
}

// `text` in lines of at most `width` characters, broken at blanks: a
// message box does not break its lines itself.
std::string wrapped(const std::string& text, std::size_t width) {
  std::istringstream words(text);
  std::string out, line;
  for (std::string word; words >> word;) {
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line;
}

// Tells the player something that stops the game before its window opens:
// on stderr, and in a message box when there is a display for one.
void tell_player(const std::string& text) {
  std::fprintf(stderr, "wumple: %s\n", text.c_str());
  std::string sentence = text;
  if (!sentence.empty()) sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
  show_message_box("Wumple", wrapped(sentence, 64));
}

// Whether the launcher fills `folder` with the installed level files at
// every start: it says so for the folder it gave the game, never for one
// the player chose with --data.
bool launcher_fills(const std::string& folder) {
  const char* filled = std::getenv("WUMPLE_FILLED_DATA");
  if (!filled || !*filled) return false;
  std::error_code ec;
  return std::filesystem::equivalent(filled, folder, ec);
}

// What the player can do about a failure of the machine, beside its own
// message: which file, in which folder, and what to do. The file's name is
// never the first word: the sentence is capitalised, the name is kept as
// it is.
std::string explain_failure(const PlatformFailure& failure, const std::string& folder) {
  const std::string what = failure.what();
  const std::string& file = failure.file;
  const char* installed = std::getenv("WUMPLE_INSTALLED_DATA");
  const std::string installed_copy =
      installed && *installed ? " The installed level files are in " + std::string(installed) + "." : "";
  if (file.empty()) return what + ".";
  if (what == kFileNotFound) {
    const std::string put_back = launcher_fills(folder) ? " Start wumple again to have a missing level file put back," : "";
    return "the game looked for " + file + " in " + folder + " and it is not there." + installed_copy + put_back +
           (put_back.empty() ? " Copy " : " copy ") + file +
           " there yourself, or start the game with --data DIR in a folder that holds the level files.";
  }
  if (what == kInputPastEnd) {
    return "the level file " + file + " in " + folder + " ended before the board's end marker (a line holding only " +
           "*). See what is wrong with: wumple-level check " + folder + "/" + file + "." + installed_copy;
  }
  if (what == kPermissionDenied) {
    return "the game may not use " + file + " in " + folder + ". Make the folder and the file yours to read and " +
           "write (chmod u+rw), or start the game with --data DIR in a folder of your own.";
  }
  if (what == kIllegalFunctionCall) {
    return "the command interpreter " + file + " could not be started to run gof.exe. Point COMSPEC at one " +
           "that exists, or leave COMSPEC unset to use /bin/sh.";
  }
  return what + ": " + file + " in " + folder + ".";
}

// The player's settings file as read at the start of the run, with the
// bindings it makes.
struct SettingsFile {
  std::string path;
  std::string text;
  bool found = false;
  // Found but unusable: the game never writes over it.
  bool left_alone = false;
  Settings settings;
  Bindings bindings = default_bindings();
};

SettingsFile load_settings() {
  SettingsFile f;
  f.path = settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (f.path.empty()) return f;
  const SettingsFileText on_disk = read_settings_file(f.path);
  if (on_disk.state == SettingsFileText::unusable) {
    // The player's file, whatever is wrong with it: not written over.
    std::fprintf(stderr, "wumple: cannot use the settings file %s (%s); the game plays on its defaults and leaves it "
                 "as it is\n", f.path.c_str(), on_disk.why.c_str());
    f.found = true;
    f.left_alone = true;
    return f;
  }
  f.found = on_disk.state == SettingsFileText::read;
  f.text = on_disk.text;
  std::vector<SettingsProblem> problems;
  f.settings = read_settings(f.text, problems);
  f.bindings.apply(f.settings.bindings, problems);
  std::sort(problems.begin(), problems.end(),
            [](const SettingsProblem& a, const SettingsProblem& b) { return a.line < b.line; });
  for (const SettingsProblem& p : problems) {
    std::fprintf(stderr, "wumple: %s line %d: %s; the line is left out\n", f.path.c_str(), p.line, p.message.c_str());
  }
  return f;
}

// Writes the settings file whole or not at all, and says so when it cannot.
void save_settings_text(const std::string& path, const std::string& text) {
  const std::string fault = replace_settings_file(path, text);
  if (!fault.empty()) std::fprintf(stderr, "wumple: could not write the settings file %s: %s\n", path.c_str(), fault.c_str());
}

// Where the screen-shot key puts its pictures: $XDG_PICTURES_DIR/wumple,
// else the game's folder.
std::string screenshot_folder() {
  const char* pictures = std::getenv("XDG_PICTURES_DIR");
  if (pictures && pictures[0] == '/') return std::string(pictures) + "/wumple";
  return current_folder();
}

// The window as the settings and the command line ask for it.
SdlHostOptions window_options(const Settings& s, const Bindings& bindings, const std::shared_ptr<GameTitle>& title) {
  SdlHostOptions o;
  o.bindings = bindings;
  o.gamepads = true;
  o.gate_repeats = true;
  o.pause_on_focus_loss = s.pause_on_focus_loss;
  o.frugal = true;
  // The session's recorder keeps the machine's clock.
  o.moments_on_ticks = true;
  o.scaling = s.scaling;
  o.speed = s.assists.speed;
  o.palette = s.assists.palette;
  o.repeat_timing = repeat_timing(s.assists.repeat_delay_ms, s.assists.repeat_rate, s.assists.one_press_one_step);
  o.volume = s.volume;
  o.mute = s.mute;
  o.window_size = std::pair{s.window_width, s.window_height};
  o.fullscreen = s.fullscreen;
  o.screenshot_folder = screenshot_folder();
  constexpr int kIconSize = 64;
  o.icon_size = kIconSize;
  o.icon_rgba = worm_icon(kIconSize);
  o.title = [title](const Machine& m) { return (*title)(m); };
  return o;
}

// The remembered values of a window's state.
std::vector<std::pair<std::string, std::string>> remembered(const WindowState& w) {
  Settings s;
  s.fullscreen = w.fullscreen;
  s.window_width = w.window_width;
  s.window_height = w.window_height;
  s.volume = w.volume;
  s.mute = w.mute;
  std::vector<std::pair<std::string, std::string>> values = remembered_values(s);
  // The speed the player stepped to (F8), as the page keeps it too.
  values.emplace_back("speed", std::to_string(w.speed));
  return values;
}

// What the player changed of the window during the run goes into the
// settings file; all else in it stays as it was.
void remember(const SettingsFile& file, const WindowState& at_start, const WindowState& at_end) {
  if (file.path.empty() || file.left_alone) return;
  std::vector<std::pair<std::string, std::string>> changed;
  const auto before = remembered(at_start), after = remembered(at_end);
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] != before[i]) changed.push_back(after[i]);
  }
  if (changed.empty()) return;
  // Read again: the player may have edited it while the game ran.
  const SettingsFileText now = read_settings_file(file.path);
  if (now.state == SettingsFileText::unusable) {
    std::fprintf(stderr, "wumple: cannot use the settings file %s any more (%s); what changed is not kept\n",
                 file.path.c_str(), now.why.c_str());
    return;
  }
  save_settings_text(file.path, update_settings_text(now.text, changed));
}

// The player's folder for recordings: $XDG_DATA_HOME/wumple/recordings,
// else ~/.local/share/wumple/recordings; "" when there is no home. A
// relative XDG_DATA_HOME is ignored, as the XDG rules say.
std::string recordings_folder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/wumple/recordings";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/wumple/recordings";
  return "";
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The window's keys for runs: F9 resumes the game left, F5 saves the
// moment in the slot, F6 returns to it, F4 picks the next slot, F10 fast
// forwards a replay.
bool run_key(Session& session, const HostKey& key) {
  switch (key.named) {
    case NamedKey::f9:
      return session.key(SessionKey::resume);
    case NamedKey::f5:
      return session.key(SessionKey::save);
    case NamedKey::f6:
      return session.key(SessionKey::load);
    case NamedKey::f4:
      return session.key(SessionKey::next_slot);
    case NamedKey::f10:
      return session.key(SessionKey::fast_forward);
    default:
      return false;
  }
}

// A short title for a failure, beside the machine's own message.
std::string failure_title(const PlatformFailure& failure) {
  if (failure.file.empty()) return std::string("Wumple: ") + failure.what();
  return std::string("Wumple: ") + failure.what() + ": " + failure.file;
}

// `path` as the player meant it: relative to where the command was typed,
// which is not where the game plays (it moves into its folder first).
std::string from_where_typed(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(path, ec);
  return ec ? path : whole.string();
}

int run(const CommandLine& line, const CommandLine& as_typed) {
  SettingsFile file = load_settings();
  // The run's settings: the file's, with the command line's for this run.
  Settings settings = file.settings;
  if (line.fullscreen) settings.fullscreen = *line.fullscreen;
  if (line.window) std::tie(settings.window_width, settings.window_height) = *line.window;
  if (line.volume) settings.volume = *line.volume;
  if (line.mute) settings.mute = true;
  if (line.speed) settings.assists.speed = *line.speed;

  // The outside program of the menu's "5) Exit" (gof.exe) finds the game
  // it is to end by this number, among its own parents.
  ::setenv("WUMPLE_GAME_PID", std::to_string(::getpid()).c_str(), 1);

  GameState g;
  GameProgress progress(g);
  const auto title = std::make_shared<GameTitle>(g);
  SdlHost host(window_options(settings, file.bindings, title));
  const WindowState at_start = host.window_state();
  if (!file.found && !file.path.empty()) {
    file.text = default_settings_text(bindings_section(default_bindings()));
    save_settings_text(file.path, file.text);
  }
  SessionOptions options;
  options.folder = recordings_folder();
  options.time_of_day = local_time_of_day();
  options.speed = settings.assists.speed;
  if (line.record) options.record = *line.record;
  if (line.replay) options.replay = *line.replay;
  if (as_typed.replay) options.replay_name = *as_typed.replay;
  // For tests and bug reports: the sound log of the run, and its last
  // screen, as wumple-headless writes them.
  options.sound_log = environment("WUMPLE_SOUND_LOG");
  const std::string last_screen = environment("WUMPLE_LAST_SCREEN");
  Session session(host, options);
  // The session's words go over the picture (an empty one takes the last
  // away) and to stderr.
  host.on_speed([&session](int speed) { session.speed_changed(speed); });
  session.tell = [&host](const std::string& message, double seconds) {
    if (!message.empty()) std::fprintf(stderr, "wumple: %s\n", message.c_str());
    host.tell(message, seconds);
  };
  session.at_end = [&](const Machine& m) {
    if (!last_screen.empty() && !write_screen_shot(m, last_screen))
      std::fprintf(stderr, "wumple: cannot write %s\n", last_screen.c_str());
  };
  session.on_failure = [&host](Machine&, const PlatformFailure& failure) {
    const std::string explained = explain_failure(failure, current_folder());
    std::fprintf(stderr, "wumple: %s\n", explained.c_str());
    std::string sentence = explained;
    if (!sentence.empty()) sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    host.tell(sentence + " Press a key to end the game.", 0, failure_title(failure));
  };
  // The game tells the session when there is a game to go on with; the
  // title follows every turn of the game, a replay's too, so that it
  // counts each attempt.
  session.phase = [&progress] { return progress.phase(); };
  session.on_turn = [&title](const Machine& m) { (*title)(m); };
  session.on_live = [&host](const Machine& m) { host.taken_over(m); };
  host.take_keys([&session](const HostKey& key) { return run_key(session, key); });
  const int status = session.run([&g, &progress](Machine& m) {
    g = GameState{};
    progress.run_game(m, g);
  });
  remember(file, at_start, host.window_state());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = read_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.error.empty()) {
    std::fprintf(stderr, "wumple: %s\n%s\n", line.error.c_str(), usage_line("wumple").c_str());
    return 2;
  }
  if (line.help) {
    std::fputs(help_text("wumple").c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::printf("wumple %s\n", WUMPLE_VERSION);
    return 0;
  }
  // Files named on the command line, and the ones the tests name, are
  // where the player typed them, whichever folder the game plays in.
  CommandLine typed = line;
  if (typed.record) typed.record = from_where_typed(*typed.record);
  if (typed.replay) {
    typed.replay = from_where_typed(*typed.replay);
    // What is no recording at all (a folder, a device, an empty file) is a
    // command line that cannot be followed.
    try {
      read_script_file(*typed.replay, PathFrom::player);
    } catch (const ScriptError& e) {
      std::fprintf(stderr, "wumple: cannot replay %s: %s\n", line.replay->c_str(), e.what());
      return 2;
    }
  }
  for (const char* name : {"WUMPLE_SOUND_LOG", "WUMPLE_LAST_SCREEN"}) {
    const std::string value = environment(name);
    if (!value.empty()) ::setenv(name, from_where_typed(value).c_str(), 1);
  }
  if (line.data && ::chdir(line.data->c_str()) != 0) {
    tell_player("cannot play in the folder " + *line.data + ": it could not be made or opened (" +
                std::strerror(errno) +
                "). The game keeps its level files and the random level there. Make sure that folder can be made "
                "and written to, or start the game with --data DIR to play in another folder.");
    return 1;
  }
  try {
    return run(typed, line);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wumple: %s\n", e.what());
    return 1;
  }
}
