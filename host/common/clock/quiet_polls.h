// Whether a game only waits for its keyboard: its keyboard polls in a row
// that found no key, no new press and the screen unchanged. A host may let
// such a poll sleep until something happens instead of waking at its pace.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace wumple {

class QuietPolls {
 public:
  // A keyboard poll of `m`, before its keys are read.
  void poll(const Machine& m) {
    const bool quiet = m.keys.empty() && m.screen_version == version_ && m.shown == mode_ && m.presses == presses_;
    count_ = quiet ? count_ + 1 : 0;
    version_ = m.screen_version;
    mode_ = m.shown;
    presses_ = m.presses;
  }
  // Whether the polls before found it quiet often enough in a row.
  bool idle() const { return count_ >= kQuietPollsBeforeIdle; }

 private:
  static constexpr int kQuietPollsBeforeIdle = 2;
  int count_ = 0;
  std::uint64_t version_ = 0;
  ScreenMode mode_ = ScreenMode::text;
  std::uint64_t presses_ = 0;
};

}  // namespace wumple
