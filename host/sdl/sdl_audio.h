// The speaker through SDL's audio device: the synthesiser plays the
// speaker's timeline through a small audio buffer, in step with the host
// clock. Without an audio device the game runs silent and says so once on
// stderr.
#pragma once

#include <SDL.h>

#include <functional>

#include "host/common/synth.h"

namespace wumple {

class SdlSpeaker {
 public:
  // The audio stream plays the speaker's timeline this far behind the
  // clock, so a note told "now" is still ahead of what has been rendered;
  // and the timeline is put back in step when it has drifted further than
  // this. The device takes buffers of kAudioBufferSamples.
  static constexpr double kAudioLead = 0.02;
  static constexpr double kAudioTolerance = 0.04;
  static constexpr int kAudioBufferSamples = 512;

  // Opens the audio device (SDL's audio is started here). `clock` reads the
  // host clock, from the audio thread too.
  explicit SdlSpeaker(std::function<double()> clock);
  // The speaker ramps out and the device closes.
  ~SdlSpeaker();
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  // Whether an audio device is playing the speaker.
  bool playing() const { return device_ != 0; }
  void add(const SpeakerEntry& entry);
  void silence(double at);

 private:
  static void fill(void* userdata, Uint8* stream, int len);

  std::function<double()> clock_;
  SpeakerSynth synth_;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace wumple
