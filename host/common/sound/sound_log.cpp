// The sound log: the speaker's entries as they sounded.
#include "host/common/sound/sound_log.h"

#include <cstdio>

namespace wumple {

// Entries are in start order, so those not yet begun at `at` are all at the back.
void SoundLog::silence(double at) {
  while (!entries_.empty() && entries_.back().start >= at) entries_.pop_back();
  if (!entries_.empty()) entries_.back().cut_at(at);
}

bool SoundLog::write(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  for (const SpeakerEntry& r : entries_) std::fprintf(f, "%.6f %d %.6f\n", r.start, r.frequency, r.length);
  const bool written = !std::ferror(f);
  // Buffered output may fail only when flushed, so fclose counts too; it runs even after a failed
  // write.
  return std::fclose(f) == 0 && written;
}

}  // namespace wumple
