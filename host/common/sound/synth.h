// The speaker synthesiser: turns the speaker's timeline of notes and
// silences into 48 kHz 16-bit samples of a band-limited square wave, for the
// audio device of the window and for the WAV files of the headless host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/machine.h"

namespace wumple {

class SpeakerSynth {
 public:
  static constexpr int kRate = 48000;
  // Peak level of the wave, as a fraction of full scale.
  static constexpr double kLevel = 0.3;

  // A note (frequency > 0) or a silence (0) from `start` for `length`
  // seconds of the synthesiser's timeline. Entries come in order; one
  // plays until its length is done or the next one starts. An entry whose
  // start has already been rendered starts at once. Gaps are silence.
  void add(const SpeakerEntry& entry);
  // The speaker stops at `at` (at once if that is past): what would start
  // later is dropped and what sounds then is cut short.
  void silence(double at);
  // Fills `out` with the next `n` samples and moves the timeline on;
  // returns n.
  std::size_t render(std::int16_t* out, std::size_t n);
  // The timeline moment of the next sample to render, in seconds.
  double position() const;
  // Moves the timeline to `t` without a break in the wave (the window's
  // audio stream keeps in step with the clock this way). Entries that have
  // ended by then are dropped.
  void set_position(double t);
  // Keeps the timeline in step with a clock that reads `t` now: moves it
  // to `t` when nothing sounds or waits to sound, or when it is more than
  // `tolerance` seconds away.
  void follow(double t, double tolerance);
  // Nothing is sounding or waiting to sound.
  bool quiet() const;
  // The level of what is rendered from now on, from 0 (silent) to 1 (the
  // usual level, kLevel of full scale).
  void set_gain(double gain);
  // How many seconds of the timeline a second of samples plays, from now
  // on: below 1 the timeline is played slower, each note lasting longer at
  // its own pitch (a game slowed to that pace).
  void set_pace(double pace);

 private:
  void advance_timeline(double t);
  double position_locked() const;
  bool quiet_locked() const;
  void set_position_locked(double t);

  mutable std::mutex mutex_;
  std::deque<SpeakerEntry> pending_;
  bool sounding_ = false;  // `current_` holds the entry now playing
  SpeakerEntry current_{0, 0, 0};

  // Timeline position: origin_ plus rendered_ samples at pace_ seconds of
  // the timeline a second.
  double origin_ = 0;
  long long rendered_ = 0;
  double pace_ = 1;

  // Oscillator and output stage: phase in cycles, the frequency last
  // played with its phase increment and the highest harmonic it is made of
  // (0: made by steps), the envelope that ramps notes in and out, two
  // one-pole low-pass stages.
  double phase_ = 0;
  int played_frequency_ = 0;
  double increment_ = 0;
  int harmonics_ = 0;
  double envelope_ = 0;
  double gain_ = 1;
  double low_pass_1_ = 0, low_pass_2_ = 0;
};

// The whole of a recorded speaker timeline, from time 0 to the end of its
// last entry (and the last note's short ramp out), as samples at
// SpeakerSynth::kRate.
void render_to_samples(const std::vector<SpeakerEntry>& sound, std::vector<std::int16_t>& samples);

}  // namespace wumple
