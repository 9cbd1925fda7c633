// The speaker in the page: the same synthesiser as the window's, its
// samples handed in chunks to the page's audio worklet. On the real clock
// the worklet is kept a little ahead of what it plays; on a script's
// virtual clock the samples follow the virtual time, without a gap.
#pragma once

#include <cstdint>
#include <vector>

#include "host/common/sound/synth.h"
#include "platform/machine.h"

namespace wumple {

class PageAudio {
 public:
  void add(const SpeakerEntry& entry);
  void silence(double at);
  // The player's volume, 0 to 1, for the samples handed over from now on.
  void set_gain(double gain) { gain_ = static_cast<float>(gain); }
  // Real clock: the machine's seconds to a real second (the game slowed):
  // the timeline plays at that pace, each note at its own pitch.
  void set_pace(double pace);

  // Real clock: feeds the worklet for host time `now`. Returns how long
  // the host may sleep before it must feed it again (a very long time when
  // the speaker is quiet).
  double feed(double now);

  // Virtual clock: renders the timeline up to `t` and hands it over.
  void render_until(double t);
  // Virtual clock: renders the rest, to the end of the last note's ramp
  // out, as a whole recording of the speaker would.
  void finish();

 private:
  void hand_over(std::size_t count);

  SpeakerSynth synth_;
  double pace_ = 1;
  double last_end_ = 0;
  bool resting_ = false;
  std::vector<std::int16_t> samples_;
  std::vector<float> floats_;
  float gain_ = 1;
};

}  // namespace wumple
