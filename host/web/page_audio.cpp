// Feeding the page's audio worklet from the speaker synthesiser.
#include "host/web/page_audio.h"

#include <algorithm>
#include <cmath>

#include "host/web/page.h"

namespace wumple {

namespace {

// On the real clock the timeline plays this far behind the clock, so that
// a note told "now" is still ahead of what has been handed over...
constexpr double kAudioLead = 0.09;
// ...the worklet is kept holding this much...
constexpr double kAudioBuffer = 0.06;
// ...and the timeline is put back in step when it has drifted further.
constexpr double kAudioTolerance = 0.04;
// The longest the host may sleep while something sounds.
constexpr double kLongestFeedGap = 0.03;
// The length of a note's ramp out, in samples (as the synthesiser's).
constexpr double kRampSamples = SpeakerSynth::kRate * 0.002;

}  // namespace

void PageAudio::add(const SpeakerEntry& entry) {
  synth_.add(entry);
  last_end_ = std::max(last_end_, entry.end());
}

void PageAudio::silence(double at) { synth_.silence(at); }

void PageAudio::set_pace(double pace) {
  pace_ = pace;
  synth_.set_pace(pace);
}

void PageAudio::hand_over(std::size_t count) {
  samples_.resize(count);
  floats_.resize(count);
  synth_.render(samples_.data(), count);
  for (std::size_t i = 0; i < count; ++i) floats_[i] = static_cast<float>(samples_[i]) / 32768.0f * gain_;
  page::play_samples(floats_.data(), static_cast<int>(count));
}

double PageAudio::feed(double now) {
  if (!page::audio_running()) {
    // Nobody hears it yet: the timeline only keeps up with the clock.
    synth_.set_position(now - kAudioLead * pace_);
    return synth_.quiet() ? 1e300 : kLongestFeedGap;
  }
  const double queued = page::audio_queued();
  // What the worklet holds and the lead are real seconds: on the
  // machine's clock they are that much at its pace.
  synth_.follow(now + (queued - kAudioLead) * pace_, kAudioTolerance * pace_);
  if (synth_.quiet()) {
    if (!resting_) page::audio_rest();
    resting_ = true;
    return 1e300;
  }
  resting_ = false;
  const double missing = kAudioBuffer - queued;
  if (missing > 0) hand_over(static_cast<std::size_t>(std::ceil(missing * SpeakerSynth::kRate)));
  return std::min(kLongestFeedGap, std::max(queued, kAudioBuffer) - kAudioBuffer / 2);
}

void PageAudio::render_until(double t) {
  const double ahead = t - synth_.position();
  if (ahead <= 0) return;
  hand_over(static_cast<std::size_t>(std::floor(ahead * SpeakerSynth::kRate)));
}

void PageAudio::finish() {
  if (last_end_ <= 0) return;
  const auto total = static_cast<long long>(std::ceil(last_end_ * SpeakerSynth::kRate + kRampSamples));
  const auto rendered = static_cast<long long>(std::llround(synth_.position() * SpeakerSynth::kRate));
  if (total > rendered) hand_over(static_cast<std::size_t>(total - rendered));
}

}  // namespace wumple
