// The recording's text: steps relative to where the script stands, and
// the sums.
#include "host/common/runs/recording_writer.h"

#include <algorithm>
#include <cmath>

namespace wumple {

RecordingWriter::RecordingWriter(double start_clock, int speed) {
  line(recording_header(start_clock, speed));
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
  const bool inside = !place_.at_call && base > lo && base <= hi;
  // Already past the whole wait: a clock step (of a replayed recording)
  // moved the clock beyond its end, where the replay stands too.
  if (!place_.at_call && base > hi) return base;
  // Already at a moment of this wait (another press of it was placed, or
  // the time so far was sealed), and not asked for a later one.
  if (inside && preferred <= base) return base;
  auto take = [&](double s) {
    if (s == 0 && inside) return base;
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

}  // namespace wumple
