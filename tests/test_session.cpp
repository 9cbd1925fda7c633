// The window's runs on a live host that plays a script: the game's side
// tells the session when there is a game to go on with (begun at the menu,
// over back at the title, nothing after the finished campaign), and a
// resumed run takes the note over only once it holds the whole game.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "front/game_progress.h"
#include "front/game_title.h"
#include "host/common/runs/sealed_part.h"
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
  // The window's title, as the window's main keeps it.
  GameTitle title{g};
  std::string last_title;
  std::vector<GamePhase> phases;
  std::vector<std::string> said;
  int status = -1;
  // A recording to replay first, and its name as typed.
  std::string replay, replay_name;

  void run(const std::string& folder, const std::string& player,
           const std::function<void(Session&, Machine&, long long call)>& at_call = {},
           const std::function<void()>& at_turn = {}) {
    JitteryHost live(steps_of(player), {0.002, 0, 0, 0, 7});
    SessionOptions o;
    o.folder = folder;
    o.replay = replay;
    o.replay_name = replay_name;
    Session session(live, o);
    session.tell = [this](const std::string& message, double) {
      if (!message.empty()) said.push_back(message);
    };
    session.phase = [this] { return progress.phase(); };
    session.on_turn = [&](const Machine& m) {
      last_title = title(m);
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

TEST(Session, F9KeepsTheAttemptTheTitleCounts) {
  ScratchDir dir(ScratchDir::entered);
  dir.copy_data();
  const std::string folder = dir.file("runs");
  // Level 0: east twice off the grass into the gap, twice; the third
  // attempt begins.
  SessionRun first;
  first.run(folder, "polls 2\nkey 1\npolls 3\nkey p\npolls 3\nkey p\nwait 4\nkey p\nwait 0.2\nkey p\nwait 4\nquit\n");
  ASSERT_EQ(first.last_title, "Wumple: level 1 of 16, attempt 3");
  SessionRun again;
  again.run(folder, "wait 1\nquit\n", [](Session& session, Machine&, long long call) {
    if (call == 1) session.key(SessionKey::resume);
  });
  EXPECT_EQ(again.last_title, "Wumple: level 1 of 16, attempt 3");
}

// Everything said, one message a line.
std::string all_said(const SessionRun& r) {
  std::string text;
  for (const std::string& m : r.said) text += m + "\n";
  return text;
}

// The files of a folder, by name.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Into level 1 and a few steps along it.
const char* const kIntoLevelOne = "polls 2\nkey 1\npolls 40\nkey q\npolls 20\n";

TEST(Session, ALinkPlantedAsTheNotesRunIsNotFollowed) {
  ScratchDir dir(ScratchDir::entered);
  dir.copy_data();
  const std::string folder = dir.file("runs");
  SessionRun first;
  first.run(folder, std::string(kIntoLevelOne) + "polls 30\nquit\n");
  const std::string left = noted(folder);
  ASSERT_FALSE(left.empty());
  // The run itself moves out of the folder, a link to it left in its place.
  std::filesystem::rename(left, dir.file("moved.txt"));
  std::filesystem::create_symlink(dir.file("moved.txt"), left);

  SessionRun second;
  second.run(folder, "wait 2\nquit\n", [](Session& session, Machine&, long long call) {
    if (call == 1) session.key(SessionKey::resume);
  });
  EXPECT_NE(all_said(second).find("Cannot read the game you left: a symbolic link"), std::string::npos)
      << all_said(second);
  // F9 brought nothing back: the game stays at the title.
  EXPECT_EQ(second.progress.phase(), GamePhase::none);
  // And the real run, behind the link, is untouched.
  EXPECT_EQ(read_script(file_bytes(dir.file("moved.txt"))).recording, true);
}

TEST(Session, F4AndF6OnASlotThatHoldsNoMomentSaySoAndPlayGoesOn) {
  ScratchDir dir(ScratchDir::entered);
  dir.copy_data();
  const std::string folder = dir.file("runs");
  std::filesystem::create_directories(folder);
  const std::string slot = folder + "/slot-1.txt";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string says;
  };
  const std::string header = recording_header(kNoon) + "\n";
  const std::vector<Case> cases = {
      {"no file", [] {}, "Slot 1: empty, F5 saves here\nSlot 1 is empty"},
      {"an empty file", [&] { write_file(slot, ""); }, "Slot 1 cannot be used: " + slot + ": an empty file"},
      {"a folder", [&] { std::filesystem::create_directory(slot); }, "Slot 1 cannot be used: " + slot + ": a folder, not a file"},
      {"a plain script", [&] { write_file(slot, "polls 2\nkey 1\n"); }, "Slot 1 holds no saved moment"},
      {"a damaged recording", [&] { write_file(slot, header + sum_line(crc32(header) + 1) + "\n"); },
       "Slot 1 cannot be used: the recording is damaged"},
      {"another version's", [&] { write_file(slot, "recording 2 clock 12:00:00.00\nsum 00000000\n"); },
       "Slot 1 cannot be used: a recording of format 2"},
      // A link in the game's own folder is not followed, even to a whole
      // saved moment.
      {"a symbolic link", [&] {
         write_file(dir.file("elsewhere.txt"), header + sum_line(crc32(header)) + "\n");
         std::filesystem::create_symlink(dir.file("elsewhere.txt"), slot);
       },
       "Slot 1 cannot be used: " + slot + ": a symbolic link"},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    std::filesystem::remove_all(slot, ec);
    c.make();
    SessionRun r;
    // F4 four times, round to slot 1 again, then F6.
    r.run(folder, std::string(kIntoLevelOne) + "polls 30\nquit\n", [](Session& session, Machine&, long long call) {
      if (call >= 46 && call < 50) session.key(SessionKey::next_slot);
      if (call == 50) session.key(SessionKey::load);
    });
    EXPECT_NE(all_said(r).find(c.says), std::string::npos) << c.what << ": " << all_said(r);
    EXPECT_EQ(all_said(r).find("Back in slot"), std::string::npos) << c.what;
    EXPECT_EQ(all_said(r).find("Slot 1: F6 returns"), std::string::npos) << c.what << ": " << all_said(r);
    // Play went on in level 1, not back at the title.
    EXPECT_EQ(r.progress.phase(), GamePhase::playing) << c.what;
    EXPECT_EQ(r.g.level_index, 0) << c.what;
  }
}

TEST(Session, F4SaysWhichSlotsHoldAMomentToReturnTo) {
  ScratchDir dir(ScratchDir::entered);
  dir.copy_data();
  const std::string folder = dir.file("runs");
  std::filesystem::create_directories(folder);
  SessionRun r;
  r.run(folder, std::string(kIntoLevelOne) + "polls 30\nquit\n", [](Session& session, Machine&, long long call) {
    if (call == 45) session.key(SessionKey::save);
    if (call >= 46 && call < 50) session.key(SessionKey::next_slot);
  });
  const std::string said = all_said(r);
  EXPECT_NE(said.find("Slot 2: empty, F5 saves here\nSlot 3: empty, F5 saves here\nSlot 4: empty, F5 saves here\n"
                      "Slot 1: F6 returns to its moment\n"),
            std::string::npos)
      << said;
}

TEST(Session, ARunWhoseEndWasLostGoesOnFromItsLastWholePartAndSaysSo) {
  ScratchDir dir(ScratchDir::entered);
  dir.copy_data();
  const std::string folder = dir.file("runs");
  const std::string demo = demo_text();
  SessionRun first;
  first.run(folder, demo.substr(0, demo.find("# level 4 ")) + "polls 30\nquit\n");
  const std::string left = noted(folder);
  const std::string whole = file_bytes(left);
  // Cut in the middle of a line well after level 2 began; and, apart, a
  // bad byte there.
  const std::size_t at = whole.size() * 3 / 4;
  const std::string cut = whole.substr(0, at);
  std::string bad = whole;
  bad[at] = bad[at] == '1' ? '2' : '1';
  for (const std::string& damaged : {cut, bad}) {
    write_file(left, damaged);
    write_file(folder + "/resume", left + "\n");
    SessionRun again;
    again.run(folder, "wait 2\nquit\n", [](Session& session, Machine&, long long call) {
      if (call == 1) session.key(SessionKey::resume);
    });
    EXPECT_NE(all_said(again).find(" lines of the game you left are whole ("), std::string::npos)
        << all_said(again);
    EXPECT_NE(all_said(again).find("): the game goes on from there."), std::string::npos)
        << all_said(again);
    const RunResult kept = run_replayed(sealed_part(damaged).text);
    EXPECT_GE(again.g.level_index, 2);
    EXPECT_EQ(again.g.level_index, kept.game.level_index);
  }
  // Replayed by name, the file is named as the player typed it.
  write_file(dir.file("cut.txt"), cut);
  SessionRun replayed;
  replayed.replay = dir.file("cut.txt");
  replayed.replay_name = "cut.txt";
  replayed.run(folder, "wait 2\nquit\n");
  EXPECT_NE(all_said(replayed).find("lines of cut.txt are whole (the recording is cut short"), std::string::npos)
      << all_said(replayed);
  EXPECT_EQ(all_said(replayed).find(dir.file("cut.txt")), std::string::npos) << all_said(replayed);
}

TEST(Session, AFullDiskStopsTheRecordingOnceKeepingItWholeAndPlayGoesOn) {
  ScratchDir dir(ScratchDir::entered);
  dir.copy_data();
  const std::string folder = dir.file("runs");
  const std::string demo = demo_text();
  // The size limit of files stands in for a full disk.
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 3000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  SessionRun r;
  r.run(folder, demo.substr(0, demo.find("# level 6 ")) + "polls 30\nquit\n", [](Session& session, Machine&, long long call) {
    if (call == 3000) session.key(SessionKey::save);
  });
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(r.g.level_index, 6) << "play did not go on";
  const std::string said = all_said(r);
  const std::string stopped = "The game is no longer recorded: cannot write ";
  ASSERT_NE(said.find(stopped), std::string::npos) << said;
  EXPECT_EQ(said.find(stopped), said.rfind(stopped)) << "told more than once: " << said;
  // The run's file, whole, and no file left half written beside it.
  std::vector<std::string> runs;
  for (const std::string& name : names_in(folder)) {
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    if (name.rfind("run-", 0) == 0) runs.push_back(folder + "/" + name);
  }
  ASSERT_EQ(runs.size(), 1u);
  const std::string kept = file_bytes(runs[0]);
  EXPECT_LE(kept.size(), 3000u);
  EXPECT_NO_THROW(read_script(kept));
  if (said.find("Cannot save in slot 1") == std::string::npos) {
    EXPECT_NO_THROW(read_script(file_bytes(folder + "/slot-1.txt"))) << said;
  }
}

TEST(Session, APlainFileWhereTheFolderShouldBeIsToldAndPlayGoesOn) {
  ScratchDir dir(ScratchDir::entered);
  dir.copy_data();
  write_file(dir.file("runs"), "not a folder");
  SessionRun r;
  r.run(dir.file("runs"), std::string(kIntoLevelOne) + "quit\n");
  EXPECT_NE(all_said(r).find(dir.file("runs") + " is not a folder"), std::string::npos) << all_said(r);
  EXPECT_EQ(file_bytes(dir.file("runs")), "not a folder");
  EXPECT_EQ(r.progress.phase(), GamePhase::playing);
}

TEST(Session, TwoProgramsAtOnceEachKeepTheirOwnRunAndSlotsStayWhole) {
  ScratchDir dir(ScratchDir::entered);
  dir.copy_data();
  for (int round = 0; round < 6; ++round) {
    const std::string folder = dir.file("runs-" + std::to_string(round));
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        SessionRun r;
        r.run(folder, std::string(kIntoLevelOne) + "polls 20\nquit\n", [](Session& session, Machine&, long long call) {
          if (call == 60) session.key(SessionKey::save);
        });
        ::_exit(r.status == 0 && r.g.level_index == 0 ? 0 : 1);
      }
      children.push_back(pid);
    }
    for (const pid_t pid : children) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    std::vector<std::string> runs;
    for (const std::string& name : names_in(folder)) {
      EXPECT_EQ(name.find(".part"), std::string::npos) << name;
      if (name.rfind("run-", 0) == 0) runs.push_back(folder + "/" + name);
    }
    ASSERT_EQ(runs.size(), 2u) << "round " << round;
    for (const std::string& run : runs) {
      const RunResult replayed = run_replayed(file_bytes(run));
      EXPECT_EQ(replayed.game.game_mode, 1) << run;
    }
    EXPECT_NO_THROW(read_script(file_bytes(folder + "/slot-1.txt")));
  }
}

}  // namespace
}  // namespace wumple
