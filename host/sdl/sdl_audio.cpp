// The speaker's audio device: opening it, filling its buffers from the
// synthesiser, and closing it without a click.
#include "host/sdl/sdl_audio.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace wumple {

SdlSpeaker::SdlSpeaker(std::function<double()> clock) : clock_(std::move(clock)) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = SpeakerSynth::kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kAudioBufferSamples;
    want.callback = &SdlSpeaker::fill;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  }
  if (device_ == 0) {
    std::fprintf(stderr, "wumple: no audio device (%s); the game runs silent\n", SDL_GetError());
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

SdlSpeaker::~SdlSpeaker() {
  if (device_ == 0) return;
  // The speaker stops through its short ramp out, and a buffer of silence
  // after it is played, before the device closes: the program ends without
  // a click. A tenth of a second at most.
  synth_.silence(0);
  const double give_up = clock_() + 0.1;
  while (!synth_.quiet() && clock_() < give_up) SDL_Delay(1);
  const double silent_from = synth_.position();
  const double buffer = static_cast<double>(kAudioBufferSamples) / SpeakerSynth::kRate;
  while (synth_.position() < silent_from + buffer && clock_() < give_up) SDL_Delay(1);
  SDL_CloseAudioDevice(device_);
}

void SdlSpeaker::add(const SpeakerEntry& entry) {
  if (device_) synth_.add(entry);
}

void SdlSpeaker::silence(double at) {
  if (device_) synth_.silence(at);
}

void SdlSpeaker::fill(void* userdata, Uint8* stream, int len) {
  auto* speaker = static_cast<SdlSpeaker*>(userdata);
  speaker->synth_.follow(speaker->clock_() - kAudioLead, kAudioTolerance);
  speaker->synth_.render(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(len) / 2);
}

}  // namespace wumple
