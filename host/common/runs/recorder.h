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
// a sum of everything before it, at least once a second while there is
// anything new.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/common/runs/script.h"
#include "host/common/sound/sound_log.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace wumple {

// The text of a recording as it is written: its steps, where its script
// stands, and the sums. A copy is a recording of its own (a saved moment).
class RecordingWriter {
 public:
  explicit RecordingWriter(double start_clock);

  // Where the script stands: after `calls` keyboard calls, at the moment
  // `moment`, either at the last of those calls (its steps run before the
  // call looks at the keyboard) or at a moment after it.
  struct Place {
    long long calls = 0;
    double moment = 0;
    bool at_call = false;
  };
  const Place& place() const { return place_; }
  void stand_at(const Place& place) { place_ = place; }

  // To keyboard call `call` (made at `moment`), if not there already.
  void polls_to(long long call, double moment);
  // To a moment of the wait from `lo` to `hi` after the last call (as near
  // `preferred` as a short number allows); returns the moment the script
  // reaches, exactly as a replay computes it.
  double wait_to(double preferred, double lo, double hi);
  // The clock moves on by about `seconds`; returns by how much exactly.
  double clock_step(double seconds);
  void key(const std::string& chars);
  // Key number `place` of the buffer is taken back out.
  void withdraw(int place);
  void quit();
  // A step as it is (a replayed one).
  void step(const ScriptStep& s);

  // A sum after everything written since the last one, if anything was.
  void seal();
  // Whether anything was written since the last sum.
  bool unsealed() const { return text_.size() > sealed_; }
  // Everything written, the last sum included.
  const std::string& text() const { return text_; }
  std::size_t sealed_size() const { return sealed_; }

 private:
  void line(const std::string& s);
  std::string text_;
  std::uint32_t sum_ = 0;
  std::size_t sealed_ = 0;
  Place place_;
};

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
  Recorder(Host& live, double start_clock);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Writes the recording to `path` as it goes (from what is written so far
  // on). False, with the reason in `why`, when the file cannot be made.
  bool record_to(const std::string& path, std::string& why);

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
  double speed() const { return speed_; }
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
  // The recording goes to its file at most this long after something new.
  static constexpr double kSealEvery = 0.9;

 private:
  enum class Mode { live, replay_virtual, replay_as_played };
  enum class CallKind { none, poll, wait_key };
  // What the live host did to the keyboard while it had the machine: a
  // press (its key string, empty for a press without a key) or a key taken
  // back out of the buffer (`withdraw`, its place there from 1); with the
  // wait it came in (lo to hi), or no wait (an outside command running).
  struct Arrival {
    std::string chars;
    int withdraw = 0;
    double lo = 0, hi = 0;
    bool in_wait = false;
  };
  // The keyboard as it was before the live host had the machine.
  struct Mark {
    std::deque<std::string> keys;
    std::uint64_t presses = 0, keys_buffered = 0;
  };
  // What changed since a mark: keys taken back (each by its place in the
  // buffer as it then was, from 0), then presses, in that order; the
  // keyboard they leave is the one the live host left.
  struct Change {
    std::vector<std::size_t> withdrawn;
    std::vector<std::string> pressed;
    bool empty() const { return withdrawn.empty() && pressed.empty(); }
  };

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
  double real_of(double machine) const { return anchor_real_ + (machine - anchor_clock_) / speed_; }
  double clock_of(double real) const { return anchor_clock_ + (real - anchor_real_) * speed_; }
  void anchor_here();

  static Mark mark(const Machine& m) { return {m.keys, m.presses, m.keys_buffered}; }
  static Change change_since(const Machine& m, const Mark& k);
  static void take_back(Machine& m, const Mark& k);
  // The change as arrivals in the wait from lo to hi; keys taken back that
  // are among the presses still waiting for their keyboard call turn those
  // presses into presses without a key.
  static std::vector<Arrival> arrivals_of(std::vector<Arrival>& waiting, const Mark& before, const Change& c, double lo,
                                          double hi, bool in_wait);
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
  void seal_if_due();
  void write_out();
  void turn(Machine& m);

  Host& live_;
  Machine* machine_ = nullptr;
  // The keyboard before the live host's turn now under way, if one is.
  const Mark* handed_over_ = nullptr;
  Context live_context_ = Context::in_wait;
  Mode mode_ = Mode::live;
  double clock_ = 0;
  double anchor_real_ = 0, anchor_clock_ = 0, speed_ = 1;

  // Keyboard calls so far, the moment of the last one and what it was.
  long long calls_ = 0;
  double last_call_moment_ = 0;
  CallKind last_kind_ = CallKind::none;
  double last_poll_seen_ = -1;
  // The wait the game is in, if it is in one, or whether an outside
  // command is running.
  bool in_wait_ = false;
  bool in_idle_ = false;
  double wait_lo_ = 0, wait_hi_ = 0;

  RecordingWriter writer_;
  std::vector<Arrival> waiting_;
  std::FILE* file_ = nullptr;
  std::size_t in_file_ = 0;
  double seal_due_ = 0;
  bool sealing_ = false;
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
