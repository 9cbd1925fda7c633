// The text of a recording as it is written: its steps, where its script
// stands after them (so that the next step is written relative to that),
// and the sums that seal it a part at a time.
#pragma once

#include <cstdint>
#include <string>

#include "host/common/runs/script.h"

namespace wumple {

// A copy is a recording of its own (a saved moment).
class RecordingWriter {
 public:
  // A run started at time of day `start_clock`, played at `speed` per cent.
  explicit RecordingWriter(double start_clock, int speed = 100);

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
  // `preferred` as a short number allows, and never before where the
  // script already stands in that wait); returns the moment the script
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
  // A comment line ("# WORDS"), which a replay reads past: a note for the
  // person who reads the recording (a change of the game's speed).
  void comment(const std::string& words) { line("# " + words); }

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

}  // namespace wumple
