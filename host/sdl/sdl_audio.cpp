// The speaker's audio device: opening it (at the start, and again for a
// note after a quiet spell), filling its buffers from the synthesiser,
// closing it when quiet, and closing it without a click at the end.
#include "host/sdl/sdl_audio.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace wumple {

namespace {

// Seconds one device buffer lasts. The destructor waits this long for silence to go out, and the
// log adds it to a sound's delay.
constexpr double kBufferSeconds = static_cast<double>(SdlSpeaker::kAudioBufferSamples) / SpeakerSynth::kRate;

}  // namespace

SdlSpeaker::SdlSpeaker(std::function<double()> clock, bool close_when_quiet) : clock_(std::move(clock)) {
  if (const char* path = std::getenv("WUMPLE_AUDIO_LOG"); path && *path) {
    log_ = std::fopen(path, "w");
    if (log_) {
      std::setvbuf(log_, nullptr, _IOLBF, 0);
      std::fprintf(log_, "# wumple audio: <host s> open <ms it took> | close | first-sound <ms>\n");
      std::fprintf(log_, "# first-sound: from the note told after a silence to its first sample's turn at\n");
      std::fprintf(log_, "# the device, which plays one buffer (%.1f ms) before the one being filled\n",
                   kBufferSeconds * 1000);
    }
  }
  // Held to the end of the constructor, so the keeper thread started below cannot look at the
  // state before it is complete.
  std::lock_guard<std::mutex> lock(mutex_);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) available_ = open_device();
  if (!available_) {
    std::fprintf(stderr, "wumple: no audio device (%s); the game runs silent\n", SDL_GetError());
    return;
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  close_when_quiet_ = close_when_quiet && !(driver && std::strcmp(driver, "disk") == 0);
  quiet_since_ = clock_();
  // Without this thread the device stays open until the destructor; add() and hold() then notify
  // nobody, which does no harm.
  if (close_when_quiet_) keeper_ = std::thread([this] { keep_device(); });
}

SdlSpeaker::~SdlSpeaker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined before the lock is taken again, because the keeper needs the mutex to come out of its
  // wait and see stopping_.
  if (keeper_.joinable()) keeper_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  // A held device asks for no samples and a paused clock stands still, so neither loop below could
  // end; the ramp is left out then.
  if (device_ != 0 && !held_) {
    // The speaker stops through its short ramp out, and a buffer of silence
    // after it is played, before the device closes: the program ends
    // without a click. A tenth of a second at most.
    synth_.silence(0);
    const double give_up = clock_() + 0.1;
    while (!synth_.quiet() && clock_() < give_up) SDL_Delay(1);
    const double silent_from = synth_.position();
    while (synth_.position() < silent_from + kBufferSeconds && clock_() < give_up) SDL_Delay(1);
  }
  close_device();
  if (log_) std::fclose(log_);
}

bool SdlSpeaker::open_device() {
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = SpeakerSynth::kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kAudioBufferSamples;
  want.callback = &SdlSpeaker::fill;
  want.userdata = this;
  const double asked = clock_();
  // The last 0 allows no change of format: SDL converts if it must, and fill() can count on 16-bit
  // mono at kRate.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return false;
  if (log_) std::fprintf(log_, "%.6f open %.3f\n", asked, (clock_() - asked) * 1000);
  // SDL opens a device paused; this starts it, unless the game is on hold.
  SDL_PauseAudioDevice(device_, held_ ? 1 : 0);
  return true;
}

void SdlSpeaker::close_device() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (log_) std::fprintf(log_, "%.6f close\n", clock_());
}

// Holds the lock except while waiting, and looks at all the state again after each wake-up, so a
// spurious one does no harm.
void SdlSpeaker::keep_device() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (want_open_ && device_ == 0) {
      // Cleared before the attempt, so a failed opening is not tried over and over; the next
      // audible note asks again.
      want_open_ = false;
      open_device();
      quiet_since_ = clock_();
      continue;
    }
    want_open_ = false;
    if (device_ != 0 && !held_) {
      if (!synth_.quiet()) {
        quiet_since_ = clock_();
      } else if (clock_() - quiet_since_ >= kCloseAfterQuiet) {
        close_device();
        continue;
      }
      // Looked at again now and then while open; asleep while closed.
      wake_.wait_for(lock, std::chrono::milliseconds(250));
    } else {
      wake_.wait(lock);
    }
  }
}

void SdlSpeaker::add(const SpeakerEntry& entry) {
  if (!available_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  // Only the first note after a silence is timed; later ones leave its moment alone until fill()
  // has logged it.
  if (log_ && entry.frequency > 0 && synth_.quiet() && note_told_ < 0) note_told_ = clock_();
  if (device_ == 0) {
    // Closed: what has ended by now is let go, so nothing piles up.
    synth_.follow(clock_() - kAudioLead * pace_, kAudioTolerance * pace_);
  }
  synth_.add(entry);
  // Rests and notes at zero gain still enter the timeline above, but do not open the device.
  if (device_ == 0 && entry.frequency > 0 && gain_ > 0) {
    want_open_ = true;
    lock.unlock();
    wake_.notify_all();
  }
}

bool SdlSpeaker::closed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return device_ == 0 && !want_open_;
}

void SdlSpeaker::silence(double at) {
  if (available_) synth_.silence(at);
}

void SdlSpeaker::set_gain(double gain) {
  std::lock_guard<std::mutex> lock(mutex_);
  gain_ = gain;
  synth_.set_gain(gain);
}

void SdlSpeaker::set_pace(double pace) {
  pace_ = pace;
  synth_.set_pace(pace);
}

void SdlSpeaker::hold(bool held) {
  if (!available_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = held;
    if (device_ != 0) SDL_PauseAudioDevice(device_, held ? 1 : 0);
    // The quiet second is counted afresh from here, so letting go does not close the device at
    // once.
    quiet_since_ = clock_();
  }
  wake_.notify_all();
}

// Runs on SDL's audio thread and must not take mutex_: close_device() holds it while SDL waits for
// this callback to finish.
void SdlSpeaker::fill(void* userdata, Uint8* stream, int len) {
  auto* speaker = static_cast<SdlSpeaker*>(userdata);
  const double now = speaker->clock_();
  auto* samples = reinterpret_cast<std::int16_t*>(stream);
  // Bytes to 16-bit samples: 1024 bytes are 512 samples.
  const std::size_t n = static_cast<std::size_t>(len) / 2;
  const double pace = speaker->pace_;
  // At full pace and clock 5.00 the timeline aims at 4.98; at half pace the lead halves, giving
  // 4.99.
  speaker->synth_.follow(now - kAudioLead * pace, kAudioTolerance * pace);
  speaker->synth_.render(samples, n);
  if (speaker->log_ && speaker->note_told_ >= 0) {
    for (std::size_t i = 0; i < n; ++i) {
      if (samples[i] == 0) continue;
      const double out = now + kBufferSeconds + static_cast<double>(i) / SpeakerSynth::kRate;
      std::fprintf(speaker->log_, "%.6f first-sound %.3f\n", now, (out - speaker->note_told_) * 1000);
      speaker->note_told_ = -1;
      break;
    }
  }
}

}  // namespace wumple
