// The window's runs of the game, on the recorder: every run recorded into
// the player's folder as it plays; the offer to resume the run that was
// closed in the middle of a game; saved moments in slots that outlive the
// program; a recording replayed at the pace it was played (fast-forward on
// a key) before the player takes over. What the window does for the player
// (its keys, its messages) comes in as calls and hooks, so any host with a
// keyboard can have the same.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/common/runs/game_phase.h"
#include "host/common/runs/recorder.h"
#include "host/common/runs/script.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace wumple {

struct SessionOptions {
  // The player's folder for recordings, saved moments and the note of the
  // run to resume; "" keeps none of them.
  std::string folder;
  // This run's recording goes here instead of a new file of the folder
  // (`wumple --record FILE`).
  std::string record;
  // Replay this recording first, at its pace (`wumple --replay FILE`).
  std::string replay;
  // That recording's name as the player typed it, for what the game says
  // about it ("": the path above).
  std::string replay_name;
  // The time of day of a new run.
  double time_of_day = kNoon;
  // The game's speed at the start, in per cent, for the recordings' first line.
  int speed = 100;
  // Where the sound log of the last run goes at the end ("" for none).
  std::string sound_log;
  // The host's keys for resuming, saving and returning to a slot, as its
  // messages name them.
  std::string resume_key = "F9", save_key = "F5", load_key = "F6";
};

// The window's own keys for runs. None of them reaches the game.
enum class SessionKey { resume, save, load, next_slot, fast_forward };

class Session {
 public:
  Session(Host& live, SessionOptions options);

  // Where the game is, from the game's side: a run that begins a game is
  // the one to go on with, until the game is over or the campaign
  // finished. Without it no run is offered again.
  std::function<GamePhase()> phase;
  // Every turn of the game (its keyboard calls, the live host's turns),
  // in replays too, once the session has seen where the game is.
  std::function<void(const Machine&)> on_turn;
  // A message for the player, shown for about `seconds`.
  std::function<void(const std::string& message, double seconds)> tell;
  // The machine at the end of the program, as it shows its last screen.
  std::function<void(const Machine&)> at_end;
  // A failure of the machine, once its message is on the game's screen and
  // before the wait for a key: the window adds what the player can do.
  std::function<void(Machine&, const PlatformFailure&)> on_failure;
  // The offer to go on with the game left is made (true) or stands no
  // longer (false): a host may show a button for it.
  std::function<void(bool offered)> on_offer;
  // The player takes over from a replay (a resumed run, a slot, --replay)
  // on this machine: from here on the game is played live.
  std::function<void(const Machine&)> on_live;

  // The player pressed one of the window's keys for runs, in the window's
  // own turn: acted on at once (a resume or a return unwinds the game from
  // there as a RestartRequest). False when it means nothing now (resume
  // without an offer, fast forward without a replay): it is then the
  // window's or the game's to see.
  bool key(SessionKey k);

  // Seals the run so far and hands it to its file now (a page does this as
  // it is hidden or left, when it may not get another turn).
  void keep_now() {
    if (recorder_) recorder_->keep_up_to_now();
  }

  // Runs the program: `game` is the whole game on a machine, returning when
  // it ends by itself. Returns the program's exit status.
  int run(const std::function<void(Machine&)>& game);

  // The player changed the game's speed: the recording says so where it
  // stands ("# speed 70"), and a run started anew says it in its first line.
  void speed_changed(int speed);

  // The recordings and saved moments in the folder.
  static constexpr int kSlots = 4;
  std::string slot_path(int slot) const;
  std::string resume_note_path() const;
  // Runs kept in the folder, the newest ones.
  static constexpr int kRunsKept = 20;
  // How many times as fast a replay goes while fast-forwarding.
  static constexpr double kFastForward = 8;

 private:
  // What to replay before the player takes over, and how.
  struct Start {
    Script script;
    Recorder::Pace pace;
    std::string why;  // said when the player takes over
  };
  std::optional<Start> read_start(const std::string& path, PathFrom from, const std::string& what, Recorder::Pace pace,
                                  const std::string& why);
  void offer_resume();
  // This run's recording: its file made (run_path_), or false with why.
  bool start_run_file(Recorder& recorder, std::string& why);
  void keep_newest_runs();
  void note_resume(const std::string& path);
  void forget_resume(const std::string& path);
  void turn(Machine& m);
  // The note follows where the game is.
  void keep_note();
  GamePhase game_phase() const { return phase ? phase() : GamePhase::none; }
  void say(const std::string& message, double seconds = 4);
  void set_offer(std::optional<std::string> offer);

  Host& live_;
  SessionOptions options_;
  Recorder* recorder_ = nullptr;
  std::string run_path_;
  bool noted_ = false;
  bool finished_ = false;
  std::string folder_trouble_;
  bool note_trouble_told_ = false;
  std::optional<std::string> offer_;  // the run the player may resume
  int slot_ = 1;
};

}  // namespace wumple
