// What the speaker sounded, note by note and silence by silence, in machine
// seconds: the sound log of wumple-headless and of the window, the same
// whichever host the game ran on.
#pragma once

#include <string>
#include <vector>

#include "platform/machine.h"

namespace wumple {

class SoundLog {
 public:
  // The speaker starts an entry (told in order, possibly ahead of time).
  void add(const SpeakerEntry& entry) { entries_.push_back(entry); }
  // The speaker stops at `at`: whatever was to start later never sounds,
  // and what sounds then stops.
  void silence(double at);
  const std::vector<SpeakerEntry>& entries() const { return entries_; }
  // One line per entry: "<start s> <frequency Hz, 0 for a silence>
  // <length s>", six decimals. False when the file cannot be written.
  bool write(const std::string& path) const;

 private:
  std::vector<SpeakerEntry> entries_;
};

}  // namespace wumple
