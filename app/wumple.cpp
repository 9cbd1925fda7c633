// wumple: the game in a window. Opens the windowed host, starts the machine
// at the time of day of the system clock and runs the game in the current
// directory until it ends, the window closes or a failure is shown. Every
// run is recorded into the player's folder, and can be resumed, saved and
// replayed (host/common/session.h).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>

#include "host/capture/screen_image.h"
#include "host/common/session.h"
#include "host/sdl/sdl_host.h"
#include "level/game_state.h"
#include "platform/machine.h"
#include "shell/game.h"

namespace {

constexpr const char* kUsage = "usage: wumple [--record FILE] [--replay FILE]\n";

// The local time of day, in seconds since midnight, to the hundredth.
double local_time_of_day() {
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  const double hundredths = static_cast<double>(now.tv_nsec / 10000000);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + hundredths / 100.0;
}

// The player's folder for recordings: $XDG_DATA_HOME/wumple/recordings,
// else ~/.local/share/wumple/recordings; "" when there is no home.
std::string recordings_folder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return std::string(data) + "/wumple/recordings";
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
bool run_key(wumple::Session& session, const wumple::HostKey& key) {
  using wumple::NamedKey;
  using wumple::SessionKey;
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

}  // namespace

int main(int argc, char** argv) {
  using namespace wumple;
  SessionOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--record" || a == "--replay") && i + 1 < argc) {
      (a == "--record" ? options.record : options.replay) = argv[++i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  options.folder = recordings_folder();
  options.time_of_day = local_time_of_day();
  // For tests and bug reports: the sound log of the run, and its last
  // screen, as wumple-headless writes them.
  options.sound_log = environment("WUMPLE_SOUND_LOG");
  const std::string last_screen = environment("WUMPLE_LAST_SCREEN");
  try {
    SdlHost host;
    Session session(host, options);
    session.tell = [](const std::string& message, double) {
      if (!message.empty()) std::fprintf(stderr, "wumple: %s\n", message.c_str());
    };
    session.at_end = [&](const Machine& m) {
      if (!last_screen.empty() && !write_screen_shot(m, last_screen))
        std::fprintf(stderr, "wumple: cannot write %s\n", last_screen.c_str());
    };
    host.take_keys([&session](const HostKey& key) { return run_key(session, key); });
    return session.run([](Machine& m) {
      GameState g;
      run_game(m, g);
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wumple: %s\n", e.what());
    return 1;
  }
}
