// The window's runs on a live host that plays a script: the game's side
// tells the session when there is a game to go on with (begun at the menu,
// over back at the title, nothing after the finished campaign), and a
// resumed run takes the note over only once it holds the whole game.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "front/game_progress.h"
#include "host/common/runs/session.h"
#include "recording_support.h"
#include "scenario_support.h"
#include "test_support.h"

namespace wumple {
namespace {

std::string demo_text() { return file_bytes(std::string(WUMPLE_SOURCE_DIR) + "/tests/campaign_demo.txt"); }

// A session in `folder`, the game told apart by GameProgress, played by
// `player`; `at_call` is called at every keyboard call of the live host.
struct SessionRun {
  GameState g;
  GameProgress progress{g};
  std::vector<GamePhase> phases;
  int status = -1;

  void run(const std::string& folder, const std::string& player,
           const std::function<void(Session&, Machine&, long long call)>& at_call = {},
           const std::function<void()>& at_turn = {}) {
    JitteryHost live(steps_of(player), {0.002, 0, 0, 0, 7});
    SessionOptions o;
    o.folder = folder;
    Session session(live, o);
    session.phase = [this] { return progress.phase(); };
    session.on_turn = [&](const Machine&) {
      if (phases.empty() || phases.back() != progress.phase()) phases.push_back(progress.phase());
      if (at_turn) at_turn();
    };
    long long calls = 0;
    live.on_keyboard_call = [&](Machine& m) {
      if (at_call) at_call(session, m, ++calls);
    };
    bool started = false;
    status = session.run([&](Machine& m) {
      g = GameState{};
      // The live host's script starts with the first run only.
      if (!started) live.start(m);
      started = true;
      progress.run_game(m, g);
    });
  }
};

std::string noted(const std::string& folder) {
  std::string text = file_bytes(std::filesystem::path(folder) / "resume");
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(GameProgress, TellsAGameFromTheTitleAndTheFinishedCampaign) {
  ScratchDir dir(ScratchDir::entered);
  dir.copy_data();
  ::setenv("COMSPEC", "/bin/true", 1);
  struct Case {
    const char* what;
    std::string player;
    std::vector<GamePhase> phases;
  };
  using P = GamePhase;
  const std::vector<Case> cases = {
      {"the title only", "wait 2\nquit\n", {P::none}},
      {"a level, then Esc to the title", "polls 2\nkey 1\npolls 60\nkey esc\nwait 2\nquit\n", {P::none, P::playing, P::none}},
      {"a random game", "polls 2\nkey 4\nwait 2\nquit\n", {P::none, P::playing}},
      {"the whole campaign", demo_text() + "wait 5\nquit\n", {P::none, P::playing, P::finished}},
  };
  for (const Case& c : cases) {
    SessionRun r;
    r.run(dir.file("runs"), c.player);
    EXPECT_EQ(r.phases, c.phases) << c.what;
  }
}

TEST(Session, OffersAgainOnlyAGameLeftInTheMiddle) {
  ScratchDir dir(ScratchDir::entered);
  dir.copy_data();
  ::setenv("COMSPEC", "/bin/true", 1);
  struct Case {
    const char* what;
    std::string player;
    bool offered;
  };
  const std::vector<Case> cases = {
      {"closed at the title", "wait 2\nquit\n", false},
      {"closed in a level", "polls 2\nkey 1\nwait 2\nquit\n", true},
      {"closed back at the title", "polls 2\nkey 1\npolls 60\nkey esc\nwait 2\nquit\n", false},
      {"the campaign finished", demo_text() + "wait 5\nquit\n", false},
  };
  for (const Case& c : cases) {
    const std::string folder = dir.file(std::string("runs-") + std::to_string(&c - cases.data()));
    SessionRun r;
    bool noted_when_finished = false;
    r.run(folder, c.player, {}, [&] {
      // Killed on the completion screen, the next start must not offer it.
      if (r.progress.phase() == GamePhase::finished && std::filesystem::exists(folder + "/resume"))
        noted_when_finished = true;
    });
    EXPECT_EQ(std::filesystem::exists(folder + "/resume"), c.offered) << c.what;
    EXPECT_FALSE(noted_when_finished) << c.what;
  }
}

TEST(Session, AResumedRunTakesTheNoteOnlyHoldingTheWholeGame) {
  ScratchDir dir(ScratchDir::entered);
  dir.copy_data();
  const std::string folder = dir.file("runs");
  // A run left in level 3.
  const std::string demo = demo_text();
  SessionRun first;
  first.run(folder, demo.substr(0, demo.find("# level 3 ")) + "polls 30\nquit\n");
  const std::string left = noted(folder);
  ASSERT_FALSE(left.empty());
  ASSERT_EQ(first.g.level_index, 3);

  // The next start: F9 at the title's first call; then, once the player
  // has the game, the run the note names replays to the same level.
  SessionRun second;
  std::string at_live_note;
  float at_live_level = -1;
  std::string on_disk;
  second.run(folder, "wait 2\nquit\n", [&](Session& session, Machine&, long long call) {
    if (call == 1) session.key(SessionKey::resume);
    if (at_live_note.empty() && noted(folder) != left) {
      at_live_note = noted(folder);
      at_live_level = second.g.level_index;
      on_disk = file_bytes(at_live_note);
    }
  });
  ASSERT_FALSE(at_live_note.empty()) << "the note never moved";
  EXPECT_NE(at_live_note, left);
  const RunResult replayed = run_replayed(on_disk);
  EXPECT_EQ(replayed.game.level_index, at_live_level);
  EXPECT_EQ(at_live_level, 3);
}

}  // namespace
}  // namespace wumple
