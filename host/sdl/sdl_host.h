// The windowed host: one SDL2 window showing the shown screen as a 4:3
// picture, presented on the display's refresh grid; the keyboard and
// gamepads as the game's key strings with a PC's typematic repeat; the
// speaker through the audio device; pausing, the volume, screen shots and
// short messages of its own drawn over the picture, never into the game's
// screens. SDL itself stays inside host/sdl/'s own files; this header does
// not include it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/common/input/key_map.h"
#include "host/sdl/sdl_host_options.h"
#include "platform/host.h"

namespace wumple {

// What the player made of the window during the run, for the settings.
struct WindowState {
  bool fullscreen = false;
  int window_width = 0, window_height = 0;  // when not fullscreen
  int volume = 100;
  bool mute = false;
  int speed = 100;  // the game's, in per cent
};

class SdlHost : public Host {
 public:
  // Opens the window and the audio device. Throws std::runtime_error with
  // a message for the player when there is no display to open a window on;
  // without an audio device it runs silent and says so once on stderr.
  SdlHost();
  explicit SdlHost(SdlHostOptions options);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // The machine's time: the host's clock, standing still while paused.
  double now() override;
  void wait_until(Machine& m, double t, bool wake_on_key) override;
  void keyboard_call(Machine& m) override;
  void speaker(const SpeakerEntry& entry) override;
  void speaker_silence(double at) override;
  void idle(Machine& m) override;
  void failure_wait(Machine& m) override;

  // Whether an audio device is playing the speaker.
  bool has_audio() const;
  // Whether the game is paused.
  bool paused() const;
  // A message of the host's own over the picture for `seconds` (0: until
  // the program ends), and `title`, when not empty, as the window's title
  // from now on.
  void tell(const std::string& message, double seconds, const std::string& title = "");
  // The player takes over from a replay on `m` (marked in the present log).
  void taken_over(const Machine& m);
  WindowState window_state() const;

  // Keys the program takes for its own before they type (the window's
  // keys for runs): `take` says whether it took the key; a key taken never
  // reaches the game and does not repeat.
  void take_keys(std::function<bool(const HostKey&)> take);
  // Told the game's new speed (per cent) when the player steps it.
  void on_speed(std::function<void(int)> told);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wumple
