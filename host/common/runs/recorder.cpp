// The recorder: the machine's clock in front of a live host, the recording
// of every run, and the replay of one before the player takes over.
#include "host/common/runs/recorder.h"

#include <algorithm>
#include <cmath>

#include "host/common/runs/run_file.h"

namespace wumple {

namespace {

// How often the live host is given a turn (its window kept alive) while a
// replay runs on the virtual clock.
constexpr double kServiceEvery = 0.02;

// A press that came during an outside command is placed this soon after
// it, in the first wait that follows.
constexpr double kAfterCommand = 0.001;

// Sets a flag for as long as it lives.
struct Raised {
  bool& flag;
  explicit Raised(bool& f) : flag(f) { flag = true; }
  ~Raised() { flag = false; }
};

}  // namespace

// --- the recorder ---

Recorder::Recorder(Host& live, double start_clock, int speed) : live_(live), writer_(start_clock, speed) {
  anchor_here();
  output_.seal_every(kSealEvery);
  output_.sealed_at(live_.now());
  output_.on_stop = [this](const std::string& name, const std::string& why) {
    if (on_stop) on_stop(name, why);
  };
}

Recorder::~Recorder() = default;

bool Recorder::record_to(const std::string& path, std::string& why, bool fresh) {
  std::unique_ptr<FileSink> file = FileSink::create(path, fresh, why);
  if (!file) return false;
  record_to(std::move(file));
  return true;
}

void Recorder::record_to(std::unique_ptr<RunSink> sink) {
  output_.to(std::move(sink), writer_.text(), writer_.sealed_size());
}

bool Recorder::keep_now() {
  writer_.seal();
  output_.keep(writer_.text(), writer_.sealed_size());
  output_.sealed_at(live_.now());
  return output_.writing() && output_.kept() == writer_.text().size();
}

bool Recorder::keep_up_to_now() {
  write_time();
  return keep_now();
}

double Recorder::until_sealed(double until) const {
  // A short wait (a frame's) is not broken for the seal: the keyboard call
  // after it seals, a frame late at most, and the window's frame goes out
  // on its tick.
  const double seal = output_.next_seal();
  return until > seal + kSealSlack ? seal : until;
}

void Recorder::write_time() {
  // Only live: a replay writes its own steps as it goes. Presses waiting
  // for their keyboard call are written by it, very soon, before any
  // later moment may be.
  if (mode_ != Mode::live || closed_ || !waiting_.empty()) return;
  writer_.polls_to(calls_, last_call_moment_);
  if (in_wait_) {
    const double now = moment_now();
    if (now > wait_lo_ && now > writer_.place().moment) writer_.wait_to(now, wait_lo_, wait_hi_);
  }
}

void Recorder::seal_if_due() {
  const double now = live_.now();
  if (!output_.seal_due(now)) return;
  write_time();
  writer_.seal();
  output_.keep(writer_.text(), writer_.sealed_size());
  output_.sealed_at(now);
}

void Recorder::set_speed(double speed) {
  if (speed <= 0 || speed == pace_.speed()) return;
  // Sound plays only at the pace it was played.
  if (pace_.speed() == 1 && mode_ == Mode::replay_as_played) live_.speaker_silence(live_.now());
  anchor_here();
  pace_.set_speed(speed);
}

void Recorder::replay_first(const Script& script, Pace pace) {
  std::vector<ScriptStep> steps;
  for (const ScriptStep& s : script.steps)
    if (s.kind != ScriptStep::shot) steps.push_back(s);
  runner_.emplace(static_cast<ScriptHost&>(*this), std::move(steps));
  mode_ = pace == Pace::virtual_clock ? Mode::replay_virtual : Mode::replay_as_played;
}

void Recorder::begin(Machine& m) {
  machine_ = &m;
  anchor_here();
  last_service_ = live_.now();
  if (runner_) runner_->start(m);
}

double Recorder::moment_now() const {
  if (!in_wait_) return clock_;
  if (mode_ == Mode::replay_virtual) return wait_hi_ < kNever ? wait_hi_ : wait_lo_;
  return std::clamp(clock_of(live_.now()), wait_lo_, wait_hi_);
}

void Recorder::note(RecordingWriter& w, std::vector<Arrival>& waiting, const Machine& m, const Mark& before,
                    Context context) const {
  const KeyboardChange c = KeyboardChange::since(m, before);
  if (c.empty()) return;
  if (context == Context::at_call) {
    w.polls_to(calls_, last_call_moment_);
    for (const Arrival& a : arrivals_of(waiting, before, c, 0, 0, false)) write_arrival(w, a);
    return;
  }
  const bool in_wait = context == Context::in_wait;
  const std::vector<Arrival> arrivals =
      arrivals_of(waiting, before, c, in_wait ? wait_lo_ : clock_, in_wait ? wait_hi_ : clock_ + 1, in_wait);
  if (last_kind_ == KeyboardCall::wait_key) {
    // A wait for a key is on, or has just ended: the moment matters.
    place_presses(w, arrivals);
  } else {
    waiting.insert(waiting.end(), arrivals.begin(), arrivals.end());
  }
}

void Recorder::write_arrival(RecordingWriter& w, const Arrival& a) {
  if (a.withdraw > 0) {
    w.withdraw(a.withdraw);
  } else {
    w.key(a.chars);
  }
}

void Recorder::place_presses(RecordingWriter& w, const std::vector<Arrival>& presses) const {
  if (presses.empty()) return;
  w.polls_to(calls_, last_call_moment_);
  for (const Arrival& a : presses) {
    if (a.in_wait) {
      w.wait_to(a.lo + (a.hi - a.lo) / 2, a.lo, a.hi);
    } else {
      w.wait_to(a.lo + kAfterCommand, a.lo, a.lo + 1);
    }
    write_arrival(w, a);
  }
}

double Recorder::write_up_to_now(RecordingWriter& w, std::vector<Arrival>& waiting) const {
  // What the live host has done in the turn it is having now, too.
  if (handed_over_ && mode_ == Mode::live) note(w, waiting, *machine_, *handed_over_, live_context_);
  place_presses(w, waiting);
  waiting.clear();
  w.polls_to(calls_, last_call_moment_);
  if (in_wait_) return w.wait_to(moment_now(), wait_lo_, wait_hi_);
  if (in_idle_) return w.wait_to(clock_ + kAfterCommand, clock_, clock_ + 1);
  return clock_;
}

void Recorder::close_here() {
  if (closed_) return;
  // Everything up to this moment, then the end; the program ends at the
  // moment its replay will.
  clock_ = write_up_to_now(writer_, waiting_);
  handed_over_ = nullptr;
  writer_.quit();
  keep_now();
  closed_ = true;
}

std::string Recorder::snapshot() const {
  RecordingWriter w = writer_;
  std::vector<Arrival> waiting = waiting_;
  write_up_to_now(w, waiting);
  w.seal();
  return w.text();
}

void Recorder::finish() {
  if (closed_) return;
  // The game never saw what came after its last keyboard call, and it
  // ended by itself before the next one: a replay waits for that call
  // (instead of ending at the last step) and so ends as the game does.
  waiting_.clear();
  writer_.polls_to(calls_, last_call_moment_);
  writer_.step({ScriptStep::polls, "", 1, 0});
  keep_now();
  closed_ = true;
}

void Recorder::ended_in_turn(Machine& m, const Mark& before) {
  // In a replay the player's keys were never the game's; live, they were.
  if (mode_ != Mode::live) {
    before.restore(m);
  } else {
    arrived(m, before, live_context_);
  }
  handed_over_ = nullptr;
  close_here();
}

void Recorder::arrived(Machine& m, const Mark& before, Context context) {
  note(writer_, waiting_, m, before, context);
}

void Recorder::turn(Machine& m) {
  if (on_turn) on_turn(m);
}

void Recorder::wait_until(Machine& m, double t, bool wake_on_key) {
  const std::uint64_t presses = m.presses;
  Raised waiting(in_wait_);
  wait_lo_ = clock_;
  wait_hi_ = std::max(clock_, t);
  if (mode_ != Mode::live && replay_wait(m, t, wake_on_key, presses)) return;
  if (wake_on_key && m.presses != presses) return;
  if (clock_ >= t && !wake_on_key) return;
  live_wait(m, t, wake_on_key, presses);
}

void Recorder::live_wait(Machine& m, double t, bool wake_on_key, std::uint64_t presses) {
  const double lo = clock_;
  const double hi = std::max(lo, t);
  wait_lo_ = lo;
  wait_hi_ = hi;
  // Presses made while an outside command ran come in this wait.
  for (Arrival& a : waiting_) {
    if (!a.in_wait) a = {a.chars, a.withdraw, lo, hi, true};
  }
  for (;;) {
    const double until = until_sealed(real_of(t));
    const Mark before = Mark::of(m);
    hand_over(m, before, Context::in_wait, [&] { live_.wait_until(m, until, wake_on_key); });
    const double r = live_.now();
    if (wake_on_key && m.presses != presses) {
      // A press ends the wait, at the moment it came.
      place_presses(writer_, waiting_);
      waiting_.clear();
      const std::vector<Arrival> got = arrivals_of(waiting_, before, KeyboardChange::since(m, before), lo, hi, true);
      writer_.polls_to(calls_, last_call_moment_);
      // (Just after the wait began, if the live clock is behind.)
      clock_ = writer_.wait_to(std::min(std::max(clock_of(r), lo + 1e-3), hi), lo, hi);
      for (const Arrival& a : got) write_arrival(writer_, a);
      seal_if_due();
      return;
    }
    arrived(m, before, Context::in_wait);
    seal_if_due();
    turn(m);
    if (r >= real_of(t)) {
      clock_ = std::max(clock_, t);
      return;
    }
  }
}

bool Recorder::replay_wait(Machine& m, double t, bool wake_on_key, std::uint64_t presses) {
  for (;;) {
    if (wake_on_key && m.presses != presses) return true;
    if (mode_ == Mode::live) return false;
    const double target = std::min(t, replay_wake_);
    if (target >= kNever) {
      // The game waits for a key that the replay will never give: the
      // player gives it.
      go_live(m);
      return false;
    }
    if (mode_ == Mode::replay_virtual) {
      if (live_.now() - last_service_ >= kServiceEvery) {
        const Mark before = Mark::of(m);
        hand_over(m, before, Context::in_wait, [&] { live_.idle(m); });
        before.restore(m);
        last_service_ = live_.now();
        seal_if_due();
        turn(m);
        if (mode_ == Mode::live) continue;
      }
    } else {
      const double until = until_sealed(real_of(target));
      const Mark before = Mark::of(m);
      hand_over(m, before, Context::in_wait, [&] { live_.wait_until(m, until, false); });
      before.restore(m);
      seal_if_due();
      turn(m);
      if (mode_ == Mode::live) continue;
      if (live_.now() < real_of(target)) continue;
    }
    if (replay_wake_ <= t) {
      clock_ = std::max(clock_, replay_wake_);
      replay_wake_ = kNever;
      runner_->wake(m);
      continue;
    }
    clock_ = std::max(clock_, t);
    return true;
  }
}

void Recorder::keyboard_call(Machine& m) {
  const KeyboardCall kind = m.keyboard_call;
  if (mode_ == Mode::live && kind == KeyboardCall::wait_key) {
    // A wait for a key begins: what came since the last call came before
    // it, each at its moment.
    place_presses(writer_, waiting_);
    waiting_.clear();
  }
  ++calls_;
  last_kind_ = kind;
  if (mode_ != Mode::live) {
    last_call_moment_ = clock_;
    runner_->keyboard_call(m);
    last_call_moment_ = clock_;
  } else {
    if (!waiting_.empty()) {
      // The first call to look at them.
      writer_.polls_to(calls_, clock_);
      for (const Arrival& a : waiting_) write_arrival(writer_, a);
      waiting_.clear();
    }
    // The live host has fallen behind: machine time catches up.
    const double behind = clock_of(live_.now()) - clock_;
    if (behind > kCatchUp) {
      writer_.polls_to(calls_, clock_);
      clock_ = clock_ + writer_.clock_step(behind);
    }
    last_call_moment_ = clock_;
  }
  // The live host is told of the calls the player takes part in.
  if (mode_ == Mode::live) {
    const Mark before = Mark::of(m);
    hand_over(m, before, Context::at_call, [&] { live_.keyboard_call(m); });
    arrived(m, before, Context::at_call);
  }
  turn(m);
  seal_if_due();
}

void Recorder::idle(Machine& m) {
  Raised idling(in_idle_);
  const Mark before = Mark::of(m);
  hand_over(m, before, Context::in_command, [&] { live_.idle(m); });
  if (mode_ == Mode::live) {
    arrived(m, before, Context::in_command);
  } else {
    before.restore(m);
  }
  turn(m);
  seal_if_due();
}

void Recorder::failure_wait(Machine& m) { live_.failure_wait(m); }

bool Recorder::sounding() const {
  return mode_ == Mode::live || (mode_ == Mode::replay_as_played && pace_.speed() == 1);
}

void Recorder::speaker(const SpeakerEntry& entry) {
  sound_.add(entry);
  if (sounding()) live_.speaker({real_of(entry.start), entry.length, entry.frequency});
}

void Recorder::speaker_silence(double at) {
  sound_.silence(at);
  if (sounding()) live_.speaker_silence(real_of(at));
}

// --- the replay's steps ---

void Recorder::step_started(const ScriptStep& step) {
  finish_step_under_way();
  switch (step.kind) {
    case ScriptStep::key:
    case ScriptStep::clock:
    case ScriptStep::withdraw:
      writer_.step(step);
      break;
    case ScriptStep::polls:
      if (step.amount > 0) step_under_way_ = step;
      break;
    case ScriptStep::wait:
      step_under_way_ = step;
      break;
    case ScriptStep::shot:
    case ScriptStep::quit:
      break;
  }
}

void Recorder::finish_step_under_way() {
  // A polls or wait step is written once it is done, so that the recording
  // always stands where the game is.
  if (!step_under_way_) return;
  writer_.step(*step_under_way_);
  const bool at_call = step_under_way_->kind == ScriptStep::polls;
  writer_.stand_at({calls_, clock_, at_call});
  step_under_way_.reset();
}

void Recorder::advance_clock(double seconds) {
  clock_ = clock_ + seconds;
  RecordingWriter::Place p = writer_.place();
  p.moment = clock_;
  writer_.stand_at(p);
  // The time the live host was held up is not waited for again.
  if (mode_ == Mode::replay_as_played) anchor_here();
}

void Recorder::script_ended(Machine& m, const ScriptStep*) {
  finish_step_under_way();
  go_live(m);
}

void Recorder::go_live(Machine& m) {
  if (mode_ == Mode::live) return;
  const bool silent = mode_ == Mode::replay_virtual || pace_.speed() != 1;
  mode_ = Mode::live;
  pace_.set_speed(1);
  anchor_here();
  last_service_ = live_.now();
  // What still sounds, or is queued to, goes to the live speaker.
  if (silent) {
    for (const SpeakerEntry& e : m.speaker_queue) {
      if (e.end() > clock_) live_.speaker({real_of(e.start), e.length, e.frequency});
    }
  }
  if (on_live) on_live(m);
}

}  // namespace wumple
