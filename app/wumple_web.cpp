// wumple-web: the game in a browser page. On the page's real clock with the
// player's keys and touches, or, given `--script FILE`, a wumple-headless
// script on a virtual clock that gives the page a turn between its steps
// (shots go to window.wumple.shots); given `--level N`, the campaign from
// level N, as the level workshop plays its boards (with `--as-played`, as a
// campaign run reaches it). The game plays in its
// folder of the page's file system, which the page keeps between visits.
// The whole game is a session of runs as in the window: every run recorded
// into the runs' folder, which the page keeps too, and the game left in the
// middle offered to go on with (F9, or the page's button); given
// `--replay FILE`, a recording first, at the pace it was played.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "front/controls.h"
#include "front/game_progress.h"
#include "front/game_title.h"
#include "host/common/clock/time_of_day.h"
#include "host/common/runs/session.h"
#include "host/common/settings/settings.h"
#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "host/web/page.h"
#include "host/web/page_audio.h"
#include "host/web/page_picture.h"
#include "host/web/page_runs.h"
#include "host/web/web_host.h"
#include "levelkit/workshop.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "shell/game.h"

using namespace wumple;

namespace {

// A script's run gives the page a turn at least this often (real seconds).
constexpr double kTurnInterval = 0.008;

// The headless host's virtual clock and script, shown on the page as it
// runs: the canvas follows the shown screen and the speaker follows the
// virtual clock, at every turn given to the page.
class ScriptedPageHost : public HeadlessHost {
 public:
  void wait_until(Machine& m, double t, bool wake_on_key) override {
    HeadlessHost::wait_until(m, t, wake_on_key);
    take_turn(m);
  }
  void keyboard_call(Machine& m) override {
    HeadlessHost::keyboard_call(m);
    take_turn(m);
  }
  void speaker(const SpeakerEntry& entry) override {
    HeadlessHost::speaker(entry);
    audio_.add(entry);
  }
  void speaker_silence(double at) override {
    HeadlessHost::speaker_silence(at);
    audio_.silence(at);
  }
  // The end of the run: the rest of the sound and the last picture.
  void finish(Machine& m) {
    audio_.finish();
    picture_.update(m);
  }

 private:
  void take_turn(Machine& m) {
    audio_.render_until(now());
    if (page::now() - last_turn_ < kTurnInterval) return;
    picture_.update(m);
    page::sleep(0, false);
    last_turn_ = page::now();
  }
  PageAudio audio_;
  PagePicture picture_;
  double last_turn_ = 0;
};

// The end of the game: the folder is kept, and the page told while the
// last screen can still be shown.
int end_game(int status) {
  page::keep_folder(kGameFolder);
  page::game_ended(status);
  page::expose_screen(nullptr);
  return status;
}

int play_script(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  Script script;
  try {
    if (!in) throw ScriptError("cannot read the script");
    script = read_script(text.str());
  } catch (const ScriptError& e) {
    std::cerr << "wumple: script: " << e.what() << '\n';
    page::game_ended(2);
    return 2;
  }
  ScriptedPageHost host;
  Machine m;
  // A recording starts the clock where its run started.
  init_machine(m, host, script.start_clock);
  page::expose_screen(&m);
  GameState g;
  HeadlessScript runner(host, script.steps);
  const int status = run_scripted(m, runner, [&] { run_game(m, g); }, "wumple", "script");
  close_files(m);
  host.speaker_silence(host.now());
  host.finish(m);
  return end_game(status);
}

// Runs `game` on a new machine on the page until it ends: a failure is shown
// until the player goes on; the exit status.
int play(WebHost& host, const std::function<void(Machine&)>& game) {
  Machine m;
  init_machine(m, host, local_time_of_day());
  page::expose_screen(&m);
  int status = 0;
  try {
    game(m);
  } catch (const QuitRequest& quit) {
    status = quit.status;
  } catch (const PlatformFailure& failure) {
    status = 1;
    report_failure(m, failure.what());
    try {
      host.failure_wait(m);
    } catch (const QuitRequest&) {
    }
  }
  close_files(m);
  silence_speaker(m);
  host.idle(m);
  return end_game(status);
}

// The campaign from level `level` on, until the player leaves a level or
// the campaign ends. `as_played`: as a campaign run reaches it, the levels
// before played by their routes first (quickly, unseen); otherwise, or when
// an earlier level stops such a run, with the state the boards before it
// leave when drawn (as the level workshop's picture has it).
int play_from_level(WebHost& host, GameState& g, int level, bool as_played) {
  return play(host, [&g, &host, level, as_played](Machine& m) {
    const std::string why = as_played ? play_up_to_level(level, m, host, g) : "not asked for";
    if (!why.empty()) {
      if (as_played) std::cerr << "wumple: level " << level << " from the boards drawn: " << why << "\n";
      g = state_before_level(level);
      select_screen(m, ScreenMode::play);
    }
    run_level_loop(m, g);
  });
}

// The page's host: the game's controls under the page's settings, and the
// tab's title naming the level and attempt (`title`, which reads the game).
WebHostOptions host_options(const std::shared_ptr<GameTitle>& title) {
  WebHostOptions o;
  o.default_bindings = default_bindings();
  o.first_settings = default_settings_text(bindings_section(o.default_bindings));
  o.title = [title](const Machine& m) { return (*title)(m); };
  return o;
}

// The page's folder of runs: recordings, saved moments, the note of the
// run to resume.
constexpr const char* kRunsFolder = "/runs";

// The page's keys for runs: F9 goes on with the game left, F10 fast
// forwards a replay, F4 picks the next slot, as in the window. The window's
// F5 reloads a page, so the page saves in the slot on F7 and returns to it
// on Shift+F7 (F8 steps the speed, as in the window).
bool run_key(Session& session, const HostKey& key) {
  if (key.mods.ctrl || key.mods.alt) return false;
  if (key.named == NamedKey::f7) return session.key(key.mods.shift ? SessionKey::load : SessionKey::save);
  if (key.mods.shift) return false;
  switch (key.named) {
    case NamedKey::f9:
      return session.key(SessionKey::resume);
    case NamedKey::f10:
      return session.key(SessionKey::fast_forward);
    case NamedKey::f4:
      return session.key(SessionKey::next_slot);
    default:
      return false;
  }
}

// The whole game, recorded, until it ends (its state in `g`, which the
// tab's title reads): a failure is shown until the player goes on; the exit
// status.
int play_recorded(WebHost& host, GameState& g, const std::shared_ptr<GameTitle>& title, const std::string& replay) {
  page::restore_runs(kRunsFolder);
  SessionOptions options;
  options.folder = kRunsFolder;
  options.replay = replay;
  options.time_of_day = local_time_of_day();
  options.save_key = "F7";
  options.load_key = "Shift+F7";
  Session session(host, options);
  session.tell = [](const std::string& message, double seconds) { page::tell(message, seconds); };
  session.on_offer = [](bool offered) { page::offer_resume(offered); };
  session.on_failure = [](Machine&, const PlatformFailure&) { page::tell("Press a key to end the game.", 0); };
  // Each run is a machine of its own; the last one's screen stays on show.
  Machine ending;
  session.at_end = [&ending](const Machine& m) {
    ending.shown = m.shown;
    ending.text_screen = m.text_screen;
    ending.play_screen = m.play_screen;
    page::expose_screen(&ending);
  };
  // The game tells the session when there is a game to go on with; the
  // title follows every turn of the game, a replay's too, so that it
  // counts each attempt.
  GameProgress progress(g);
  session.phase = [&progress] { return progress.phase(); };
  session.on_turn = [title](const Machine& m) { (*title)(m); };
  host.take_keys([&session](const HostKey& key) { return run_key(session, key); });
  page::on_leave([&session] { session.keep_now(); });
  const int status = session.run([&g, &progress](Machine& m) {
    page::expose_screen(&m);
    g = GameState{};
    progress.run_game(m, g);
  });
  page::on_leave(nullptr);
  page::offer_resume(false);
  return end_game(status);
}

}  // namespace

int main(int argc, char** argv) {
  std::string script, replay;
  int level = -1;
  bool as_played = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--as-played") as_played = true;
    if (i + 1 == argc) break;
    if (std::string(argv[i]) == "--script") script = argv[i + 1];
    if (std::string(argv[i]) == "--replay") replay = argv[i + 1];
    if (std::string(argv[i]) == "--level") level = std::atoi(argv[i + 1]);
  }
  page::restore_folder(kGameFolder);
  if (chdir(kGameFolder) != 0) {
    std::cerr << "wumple: no game folder\n";
    page::game_ended(1);
    return 1;
  }
  if (!script.empty()) return play_script(script);
  GameState g;
  const auto title = std::make_shared<GameTitle>(g);
  WebHost host(host_options(title));
  if (level >= 0 && level < kLevelSlots) return play_from_level(host, g, level, as_played);
  return play_recorded(host, g, title, replay);
}
