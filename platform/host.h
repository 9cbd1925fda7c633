// The narrow interface between the machine the game was written for and the
// machine we really run on. The platform supplies the time model; a host
// supplies only "now", "wait until", presenting the shown screen, key
// presses, the speaker's output and the end of the program.
#pragma once

#include <string>

namespace wumple {

struct Machine;
struct SpeakerEntry;

class Host {
 public:
  virtual ~Host() = default;

  // Seconds since the machine started: real seconds in a window, virtual
  // ones headless.
  virtual double now() = 0;

  // Let time pass until `t` (host seconds), presenting the shown screen as
  // it changes and delivering key presses to the machine (push_key_press).
  // Returns early when `wake_on_key` and a key press arrived. May throw
  // QuitRequest.
  virtual void wait_until(Machine& m, double t, bool wake_on_key) = 0;

  // Told at every poll_key and wait_key, before the call looks at the
  // keyboard buffer. Scripted hosts act here.
  virtual void keyboard_call(Machine&) {}

  // The speaker starts a note (frequency > 0) or a silence at machine time
  // `entry.start`, lasting `entry.length` seconds. Told in order, possibly
  // ahead of time.
  virtual void speaker(const SpeakerEntry& entry) = 0;
  // The speaker stops at `at`: what was told to start later is dropped.
  virtual void speaker_silence(double at) = 0;

  // Keep the host alive during a long operation that is not a wait (an
  // outside command running): handle window events. May throw QuitRequest.
  virtual void idle(Machine&) {}

  // After a failure message: wait for a key or the end of the program
  // (windowed); return at once (headless).
  virtual void failure_wait(Machine&) {}
};

// A key press arrives: `chars` enters the keyboard buffer (15 keys; dropped
// when full); an empty `chars` is a shift press that only ends wait_key.
void push_key_press(Machine& m, const std::string& chars);

// Takes the key at `position` of the keyboard stream (Machine::keys_buffered
// before it was pushed) out of the buffer again, if the game has not taken
// it yet; the keys after it move up. Whether it was still there.
bool withdraw_key(Machine& m, std::uint64_t position);

}  // namespace wumple
