// The recorder: the machine's clock in front of a live host, the recording
// of every run, and the replay of one before the player takes over.
#include "host/common/runs/recorder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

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

// --- the recording's text ---

RecordingWriter::RecordingWriter(double start_clock) {
  line(recording_header(start_clock));
  seal();
}

void RecordingWriter::line(const std::string& s) {
  const std::string l = s + "\n";
  text_ += l;
  sum_ = crc32(l, sum_);
}

void RecordingWriter::seal() {
  if (!unsealed()) return;
  line(sum_line(sum_));
  sealed_ = text_.size();
}

void RecordingWriter::polls_to(long long call, double moment) {
  if (call <= place_.calls) return;
  line("polls " + std::to_string(call - place_.calls));
  place_ = {call, moment, true};
}

double RecordingWriter::wait_to(double preferred, double lo, double hi) {
  const double base = place_.moment;
  // Where the replay lands for a wait of `s` seconds from here, and whether
  // that is inside the wait.
  auto lands = [&](double s) {
    const double q = base + s;
    return s >= 0 && q > lo && q <= hi;
  };
  // Already at a moment of this wait (another press of it was placed).
  if (!place_.at_call && base > lo && base <= hi) return base;
  auto take = [&](double s) {
    line("wait " + format_seconds(s));
    place_.moment = base + s;
    place_.at_call = false;
    return place_.moment;
  };
  // The shortest number of seconds that lands inside: to the millisecond
  // if that will do, finer where the wait is short.
  const double middle = hi - lo < 1e9 ? lo + (hi - lo) / 2 : lo + 1;
  for (double wanted : {preferred, middle}) {
    for (double scale : {1e3, 1e4, 1e5, 1e6, 1e9, 1e12}) {
      const double s = std::round((wanted - base) * scale) / scale;
      if (lands(s)) return take(s);
    }
    if (lands(wanted - base)) return take(wanted - base);
  }
  // A wait without length: its own end, which the replay reaches in the
  // wait just before it, where no keyboard call looks in between.
  if (!place_.at_call && base >= lo && base <= hi) return base;
  return take(std::max(hi - base, 0.0));
}

double RecordingWriter::clock_step(double seconds) {
  double s = std::round(seconds * 1e3) / 1e3;
  if (s <= 0) s = seconds;
  line("clock " + format_seconds(s));
  place_.moment = place_.moment + s;
  return s;
}

void RecordingWriter::key(const std::string& chars) { line("key " + key_step_name(chars)); }

void RecordingWriter::withdraw(int place) { line("withdraw " + std::to_string(place)); }

void RecordingWriter::quit() { line("quit"); }

void RecordingWriter::step(const ScriptStep& s) { line(step_line(s)); }

// --- the recorder ---

Recorder::Recorder(Host& live, double start_clock) : live_(live), writer_(start_clock) { anchor_here(); }

Recorder::~Recorder() {
  if (file_) std::fclose(file_);
}

bool Recorder::record_to(const std::string& path, std::string& why) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    why = std::strerror(errno);
    return false;
  }
  in_file_ = 0;
  write_out();
  return true;
}

void Recorder::write_out() {
  if (!file_ || in_file_ >= writer_.sealed_size()) return;
  const std::string& text = writer_.text();
  std::fwrite(text.data() + in_file_, 1, writer_.sealed_size() - in_file_, file_);
  std::fflush(file_);
  in_file_ = writer_.sealed_size();
}

void Recorder::seal_if_due() {
  if (!writer_.unsealed()) {
    sealing_ = false;
    return;
  }
  const double now = live_.now();
  if (!sealing_) {
    sealing_ = true;
    seal_due_ = now + kSealEvery;
  } else if (now >= seal_due_) {
    writer_.seal();
    write_out();
    sealing_ = false;
  }
}

void Recorder::anchor_here() {
  anchor_real_ = live_.now();
  anchor_clock_ = clock_;
}

void Recorder::set_speed(double speed) {
  if (speed <= 0 || speed == speed_) return;
  // Sound plays only at the pace it was played.
  if (speed_ == 1 && mode_ == Mode::replay_as_played) live_.speaker_silence(live_.now());
  anchor_here();
  speed_ = speed;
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
  last_poll_seen_ = m.last_poll;
  anchor_here();
  last_service_ = live_.now();
  if (runner_) runner_->start(m);
}

Recorder::Change Recorder::change_since(const Machine& m, const Mark& k) {
  // The live host only adds presses at the end of the buffer and takes
  // keys back out of it: what is left of the old keys is the start of the
  // buffer now, and what follows is new. (Where equal keys make this
  // ambiguous, any reading leaves the same buffer.)
  Change c;
  std::size_t now = 0;
  for (const std::string& old : k.keys) {
    if (now < m.keys.size() && m.keys[now] == old) {
      ++now;
    } else {
      c.withdrawn.push_back(now);
    }
  }
  c.pressed.assign(m.keys.begin() + static_cast<std::ptrdiff_t>(now), m.keys.end());
  // Every press that brought no key (a shift, or a key that found the
  // buffer full) is a press without a key.
  for (std::uint64_t i = c.pressed.size(); i < m.presses - k.presses; ++i) c.pressed.emplace_back();
  return c;
}

void Recorder::take_back(Machine& m, const Mark& k) {
  m.keys = k.keys;
  m.presses = k.presses;
  m.keys_buffered = k.keys_buffered;
}

std::vector<Recorder::Arrival> Recorder::arrivals_of(std::vector<Arrival>& waiting, const Mark& before, const Change& c,
                                                     double lo, double hi, bool in_wait) {
  std::vector<Arrival> out;
  // The buffer ends with the keys of the presses still waiting for their
  // keyboard call, in the order they came.
  std::vector<Arrival*> pending;
  for (Arrival& a : waiting)
    if (a.withdraw == 0 && !a.chars.empty()) pending.push_back(&a);
  std::size_t size = before.keys.size();
  for (std::size_t place : c.withdrawn) {
    const std::size_t older = size - pending.size();
    if (place >= older) {
      // One of those: as if it had brought no key.
      pending[place - older]->chars.clear();
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(place - older));
    } else {
      out.push_back({"", static_cast<int>(place) + 1, lo, hi, in_wait});
    }
    --size;
  }
  for (const std::string& p : c.pressed) out.push_back({p, 0, lo, hi, in_wait});
  return out;
}

double Recorder::moment_now() const {
  if (!in_wait_) return clock_;
  if (mode_ == Mode::replay_virtual) return wait_hi_ < kNever ? wait_hi_ : wait_lo_;
  return std::clamp(clock_of(live_.now()), wait_lo_, wait_hi_);
}

void Recorder::note(RecordingWriter& w, std::vector<Arrival>& waiting, const Machine& m, const Mark& before,
                    Context context) const {
  const Change c = change_since(m, before);
  if (c.empty()) return;
  if (context == Context::at_call) {
    w.polls_to(calls_, last_call_moment_);
    for (const Arrival& a : arrivals_of(waiting, before, c, 0, 0, false)) write_arrival(w, a);
    return;
  }
  const bool in_wait = context == Context::in_wait;
  const std::vector<Arrival> arrivals =
      arrivals_of(waiting, before, c, in_wait ? wait_lo_ : clock_, in_wait ? wait_hi_ : clock_ + 1, in_wait);
  if (last_kind_ == CallKind::wait_key) {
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
  writer_.seal();
  write_out();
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
  writer_.seal();
  write_out();
  closed_ = true;
}

void Recorder::ended_in_turn(Machine& m, const Mark& before) {
  // In a replay the player's keys were never the game's; live, they were.
  if (mode_ != Mode::live) {
    take_back(m, before);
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
    double until = real_of(t);
    if (sealing_) until = std::min(until, seal_due_);
    const Mark before = mark(m);
    hand_over(m, before, Context::in_wait, [&] { live_.wait_until(m, until, wake_on_key); });
    const double r = live_.now();
    if (wake_on_key && m.presses != presses) {
      // A press ends the wait, at the moment it came.
      place_presses(writer_, waiting_);
      waiting_.clear();
      const std::vector<Arrival> got = arrivals_of(waiting_, before, change_since(m, before), lo, hi, true);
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
        const Mark before = mark(m);
        hand_over(m, before, Context::in_wait, [&] { live_.idle(m); });
        take_back(m, before);
        last_service_ = live_.now();
        seal_if_due();
        turn(m);
        if (mode_ == Mode::live) continue;
      }
    } else {
      double until = real_of(target);
      if (sealing_) until = std::min(until, seal_due_);
      const Mark before = mark(m);
      hand_over(m, before, Context::in_wait, [&] { live_.wait_until(m, until, false); });
      take_back(m, before);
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
  // poll_key notes when it returned just before it tells the host;
  // wait_key leaves that as it was.
  const CallKind kind = m.last_poll != last_poll_seen_ ? CallKind::poll : CallKind::wait_key;
  last_poll_seen_ = m.last_poll;
  if (mode_ == Mode::live && kind == CallKind::wait_key) {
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
    const Mark before = mark(m);
    hand_over(m, before, Context::at_call, [&] { live_.keyboard_call(m); });
    arrived(m, before, Context::at_call);
  }
  turn(m);
  seal_if_due();
}

void Recorder::idle(Machine& m) {
  Raised idling(in_idle_);
  const Mark before = mark(m);
  hand_over(m, before, Context::in_command, [&] { live_.idle(m); });
  if (mode_ == Mode::live) {
    arrived(m, before, Context::in_command);
  } else {
    take_back(m, before);
  }
  turn(m);
  seal_if_due();
}

void Recorder::failure_wait(Machine& m) { live_.failure_wait(m); }

bool Recorder::sounding() const { return mode_ == Mode::live || (mode_ == Mode::replay_as_played && speed_ == 1); }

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
  const bool silent = mode_ == Mode::replay_virtual || speed_ != 1;
  mode_ = Mode::live;
  speed_ = 1;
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
