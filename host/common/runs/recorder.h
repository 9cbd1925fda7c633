// The recorder: the host the game runs on in the window, in front of the
// host that really runs it (the live host). It keeps the machine's clock,
// records the run as a recording (a wumple-headless script that plays it
// again exactly), and can first replay a recording, on a virtual clock to
// resume a run in a moment or at the pace it was played, before it hands
// the game to the player.
//
// The machine's clock. Machine time moves only in the game's waits, and
// each wait ends at exactly the moment it asked for, as on the headless
// host; the live host sleeps until that moment on its own clock. A key
// press that ends a wait for a key ends it at the moment it arrived. So
// what the game reads of the clock is what a replay's virtual clock gives,
// except when the live host falls behind (the program was held up, an
// outside command ran): then machine time catches up at the next keyboard
// call, and the recording says by how much (a `clock` step).
//
// What is recorded: every key press, at the keyboard call that first sees
// it ("polls N", then "key K"), or, where the moment matters (a wait for a
// key is on, or comes next), at its moment after the last keyboard call
// ("wait S", then "key K"); the catching up of the clock; the end of the
// run by a closed window ("quit"). The time of day at the start is in the
// first line. The file is written a part at a time, each part ending with
// a sum of everything before it, at least once a second: new steps, and
// while the player does nothing the time that passed (the keyboard calls
// made, the moment reached in the wait the game is in).
//
// Its pieces: the recording's text (RecordingWriter), where it goes and
// when (RunOutput, behind a RunSink), the machine's time against the live
// clock (PacedClock), what the live host did to the keyboard
// (keyboard_watch.h); the recorder ties them to the game's waits and
// keyboard calls, and drives the replay.
//
// Its states:
//
//   state             machine time            keys from   becomes
//   replay, virtual   as fast as it goes      recording   live, at the end of
//   replay, as played live clock x speed      recording     the recording or at a
//                                                           wait it never ends
//   live              the live clock          the player  closed, when the run ends
//   closed            stands                  none        (the program unwinds)
//
// Which keyboard call the game makes (a poll or a wait for a key) it says
// itself (Machine::keyboard_call).
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/common/runs/keyboard_watch.h"
#include "host/common/runs/paced_clock.h"
#include "host/common/runs/recording_writer.h"
#include "host/common/runs/run_output.h"
#include "host/common/runs/script.h"
#include "host/common/sound/sound_log.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace wumple {

// Thrown from a wait of the game to start the program anew on another
// recording (resuming a run, returning to a saved moment): the program
// makes a new machine and replays `recording` on it before the player goes
// on. Unwinds the game as a QuitRequest does.
struct RestartRequest {
  std::string recording;
};

class Recorder : public Host, private ScriptHost {
 public:
  // The recorder in front of `live`, for a run that starts at the time of
  // day `start_clock` (seconds since midnight).
  // The game played on `live` from time of day `start_clock`, at `speed`
  // per cent (which the recording's first line says; its steps are in the
  // machine's time whatever the speed).
  Recorder(Host& live, double start_clock, int speed = 100);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Writes the recording to `path` as it goes (from what is written so far
  // on), a file made anew there (or, `fresh` false, one the player named,
  // emptied first). False, with the reason in `why`, when the file cannot
  // be made.
  bool record_to(const std::string& path, std::string& why, bool fresh = false);
  // A comment in the recording from here on (kept with the next sum).
  void comment(const std::string& words) { writer_.comment(words); }
  // Or to any sink (the page's storage).
  void record_to(std::unique_ptr<RunSink> sink);
  // Told once when the recording can no longer be kept: what was written
  // stays, whole, and nothing more is added to it.
  std::function<void(const std::string& name, const std::string& why)> on_stop;
  // Seals what is written and hands it to the sink now; true when the sink
  // holds the whole recording so far.
  bool keep_now();
  // The same, with the time that has passed since the last step written
  // (a host that may get no other turn: a page being left).
  bool keep_up_to_now();

  // How a recording is replayed: on a virtual clock, as fast as the
  // machine goes, or at the pace it was played (`speed` times that).
  enum class Pace { virtual_clock, as_played };
  // Before the game starts: replay `script` first. At its end (or at its
  // `quit`) the player takes over, on the live host's clock. Steps that
  // are not keys, polls, waits or clocks are left out (shots).
  void replay_first(const Script& script, Pace pace);
  // The program starts: steps before the first keyboard call are run.
  void begin(Machine& m);
  // Whether a replay is still running, and how fast it plays.
  bool replaying() const { return mode_ != Mode::live; }
  void set_speed(double speed);
  double speed() const { return pace_.speed(); }
  // Called once when the player takes over from a replay.
  std::function<void(Machine&)> on_live;

  // Called whenever the live host hands a wait back to the recorder, and
  // at every keyboard call.
  std::function<void(Machine&)> on_turn;

  // The recording up to this moment, whole: replayed, it brings the game
  // to exactly here. May be asked from the live host's own turn (its
  // player's keys), which it then takes in.
  std::string snapshot() const;
  // The run ends here as if the window were closed (and the recording
  // says so); the caller then unwinds the game. A QuitRequest or
  // RestartRequest thrown from the live host's turn does this itself.
  void close_here();
  // The run has ended (by itself, by a failure, or closed): the rest of
  // the recording goes to its file.
  void finish();

  // The recording so far, and what the speaker sounded, in machine seconds.
  const RecordingWriter& recording() const { return writer_; }
  const SoundLog& sound() const { return sound_; }
  // Keyboard calls so far.
  long long keyboard_calls() const { return calls_; }

  // Host
  double now() override { return clock_; }
  void wait_until(Machine& m, double t, bool wake_on_key) override;
  void keyboard_call(Machine& m) override;
  void speaker(const SpeakerEntry& entry) override;
  void speaker_silence(double at) override;
  void idle(Machine& m) override;
  void failure_wait(Machine& m) override;

  // Machine time catches up with the live host when it has fallen this far
  // behind.
  static constexpr double kCatchUp = 0.05;
  // The recording (the time that passed too) goes to its file this often;
  // a wait that would end less than kSealSlack after a seal is due is not
  // broken for it, the seal waiting for the wait's end.
  static constexpr double kSealEvery = 0.9;
  static constexpr double kSealSlack = 0.05;

 private:
  enum class Mode { live, replay_virtual, replay_as_played };
  using Mark = KeyboardMark;

  // ScriptHost, for the replay
  double script_now() override { return clock_; }
  void wake_at(double t) override { replay_wake_ = t; }
  void advance_clock(double seconds) override;
  void take_shot(Machine&, const ScriptStep&) override {}
  void script_ended(Machine& m, const ScriptStep* quit) override;
  void step_started(const ScriptStep& step) override;

  void live_wait(Machine& m, double t, bool wake_on_key, std::uint64_t presses);
  // Returns true when the wait is over.
  bool replay_wait(Machine& m, double t, bool wake_on_key, std::uint64_t presses);
  void go_live(Machine& m);

  // The live host's clock and machine time, one to the other.
  double real_of(double machine) const { return pace_.real_of(machine); }
  double clock_of(double real) const { return pace_.machine_of(real); }
  void anchor_here() { pace_.anchor(live_.now(), clock_); }
  // The live host's wait may last until then at most: the next seal.
  double until_sealed(double until) const;

  static void write_arrival(RecordingWriter& w, const Arrival& a);

  // Where the live host has the machine: in a wait of the game, at a
  // keyboard call (before it looks at the keyboard), or while an outside
  // command runs.
  enum class Context { in_wait, at_call, in_command };
  // The live host has the machine for `call`: what it does to the
  // keyboard is seen from `before`; when it ends the run (a closed window,
  // a restart asked for), the recording says so first.
  template <typename Call>
  void hand_over(Machine& m, const Mark& before, Context context, Call call) {
    handed_over_ = &before;
    live_context_ = context;
    try {
      call();
    } catch (const QuitRequest&) {
      ended_in_turn(m, before);
      throw;
    } catch (const RestartRequest&) {
      ended_in_turn(m, before);
      throw;
    }
    handed_over_ = nullptr;
  }
  void ended_in_turn(Machine& m, const Mark& before);
  // What the live host did to the keyboard, into the recording (or the
  // presses waiting for their keyboard call).
  void arrived(Machine& m, const Mark& before, Context context);
  void note(RecordingWriter& w, std::vector<Arrival>& waiting, const Machine& m, const Mark& before,
            Context context) const;
  // Writes presses at their moments after the last keyboard call.
  void place_presses(RecordingWriter& w, const std::vector<Arrival>& presses) const;
  // Brings the recording up to this moment; returns the moment as its
  // replay reaches it.
  double write_up_to_now(RecordingWriter& w, std::vector<Arrival>& waiting) const;
  // The moment now, inside the wait the game is in (or at the last call).
  double moment_now() const;
  bool sounding() const;
  void finish_step_under_way();
  // Seals the recording (the time that passed too) when a second has gone
  // since the last seal, and hands it to its sink.
  void seal_if_due();
  // The time since the last step, as far as it can be written now.
  void write_time();
  void turn(Machine& m);

  Host& live_;
  Machine* machine_ = nullptr;
  // The keyboard before the live host's turn now under way, if one is.
  const Mark* handed_over_ = nullptr;
  Context live_context_ = Context::in_wait;
  Mode mode_ = Mode::live;
  double clock_ = 0;
  PacedClock pace_;

  // Keyboard calls so far, the moment of the last one and what it was.
  long long calls_ = 0;
  double last_call_moment_ = 0;
  KeyboardCall last_kind_ = KeyboardCall::none;
  // The wait the game is in, if it is in one, or whether an outside
  // command is running.
  bool in_wait_ = false;
  bool in_idle_ = false;
  double wait_lo_ = 0, wait_hi_ = 0;

  RecordingWriter writer_;
  std::vector<Arrival> waiting_;
  RunOutput output_;
  bool closed_ = false;

  SoundLog sound_;

  // The replay: its runner, the moment it wants to go on at, the step of
  // it under way (polls and waits are written once they are done) and
  // when the live host last had a turn.
  std::optional<ScriptRunner> runner_;
  double replay_wake_ = kNever;
  std::optional<ScriptStep> step_under_way_;
  double last_service_ = 0;

  static constexpr double kNever = 1e300;
};

}  // namespace wumple
