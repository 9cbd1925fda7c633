// The windowed host: one SDL2 window showing the shown screen as a 4:3
// picture, presented on the display's refresh grid; the keyboard as the
// game's key strings with a PC's typematic repeat; and the speaker through
// the audio device. SDL itself stays inside host/sdl/'s own files; this
// header does not include it.
#pragma once

#include <memory>

#include "platform/host.h"

namespace wumple {

class SdlHost : public Host {
 public:
  // Opens the window and the audio device. Throws std::runtime_error with
  // a message for the player when there is no display to open a window on;
  // without an audio device it runs silent and says so once on stderr.
  SdlHost();
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  double now() override;
  void wait_until(Machine& m, double t, bool wake_on_key) override;
  void speaker(const SpeakerEntry& entry) override;
  void speaker_silence(double at) override;
  void idle(Machine& m) override;
  void failure_wait(Machine& m) override;

  // Whether an audio device is playing the speaker.
  bool has_audio() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wumple
