// The speaker through SDL's audio device: the synthesiser plays the
// speaker's timeline through a small audio buffer, in step with the host
// clock. Without an audio device the game runs silent and says so once on
// stderr. The device may be kept closed while the speaker is silent (SDL's
// audio thread otherwise wakes for every buffer, silence included): it is
// opened, by a thread of its own so the game never waits for it, when a
// note comes, and closed again after a second of quiet. A capture to a
// file (SDL's disk driver) stays open, so that the whole run is in it.
// WUMPLE_AUDIO_LOG=FILE logs each opening and closing and how soon the
// first note after a silence went out.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "host/common/sound/synth.h"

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
  // A device opened for a note is closed after this long without sound.
  static constexpr double kCloseAfterQuiet = 1.0;

  // Opens the audio device (SDL's audio is started here). `clock` reads the
  // host clock, from the audio thread too. With `close_when_quiet` the
  // device is closed while nothing sounds.
  SdlSpeaker(std::function<double()> clock, bool close_when_quiet);
  // The speaker ramps out and the device closes.
  ~SdlSpeaker();
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  // Whether an audio device plays the speaker (open now, or opened when a
  // note comes).
  bool playing() const { return available_; }
  // Whether the device is closed and no note is on its way to open it: a
  // note that comes then starts the timeline kAudioLead behind the clock.
  bool closed();
  void add(const SpeakerEntry& entry);
  void silence(double at);
  // The sound's level from 0 to 1; at 0 the device is not opened for notes.
  void set_gain(double gain);
  // The machine's seconds to a real second (the game slowed): the
  // timeline plays at that pace, each note at its own pitch, and the
  // stream's lead and tolerance, in the clock's seconds, shrink with it.
  void set_pace(double pace);
  // Held: the device stops where it is (the game is paused, its clock
  // stands still) and goes on from there when let go.
  void hold(bool held);

 private:
  static void fill(void* userdata, Uint8* stream, int len);
  // Opens or closes the device; the lock is held.
  bool open_device();
  void close_device();
  // The thread that opens the device for a note and closes it when quiet.
  void keep_device();

  std::function<double()> clock_;
  SpeakerSynth synth_;
  bool available_ = false;
  bool close_when_quiet_ = false;
  double gain_ = 1;
  std::atomic<double> pace_{1};

  std::mutex mutex_;
  std::condition_variable wake_;
  SDL_AudioDeviceID device_ = 0;
  bool held_ = false;
  bool want_open_ = false;
  bool stopping_ = false;
  // Since when nothing has sounded (while the device is open).
  double quiet_since_ = 0;
  std::thread keeper_;

  // The audio log, and the moment a note was told after a silence, until
  // the audio thread has rendered its first sound (negative: none).
  std::FILE* log_ = nullptr;
  std::atomic<double> note_told_{-1};
};

}  // namespace wumple
