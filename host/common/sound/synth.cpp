// The speaker synthesiser: a band-limited square wave (low notes with
// PolyBLEP steps, high ones as the sum of their odd harmonics below the
// band limit), two gentle low-pass stages, a phase that runs on across
// notes and short ramps where a note starts out of silence or falls silent,
// so that neither high notes alias nor note boundaries click.
#include "host/common/sound/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wumple {

namespace {

// Samples over which a note ramps in out of silence, or out into silence.
constexpr double kRampSamples = SpeakerSynth::kRate * 0.002;
// Notes at or above this are beyond hearing; the speaker is silent for them.
constexpr int kHighestFrequency = 20000;
// Corner of each of the two one-pole low-pass stages.
constexpr double kLowPassCorner = 10000.0;
// Notes from this frequency up are made of their harmonics below the band
// limit: few enough to add up, and where stepped waves would alias most.
constexpr int kFewHarmonicsFrom = 1500;
constexpr double kBandLimit = 20000.0;

// The correction that turns a naive step of the wave into a band-limited
// one, for phase `t` (cycles) and phase increment `dt` per sample.
double band_limit_step(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// The square wave at phase `phase` (cycles): +1 in the first half, -1 in
// the second, band-limited either by its steps or by its harmonics.
double square_wave(double phase, double increment, int harmonics) {
  if (harmonics == 0) {
    double wave = phase < 0.5 ? 1.0 : -1.0;
    wave += band_limit_step(phase, increment);
    wave -= band_limit_step(std::fmod(phase + 0.5, 1.0), increment);
    return wave;
  }
  // (4 / pi) * sum of sin(k x) / k over the odd harmonics k, each sine from
  // the two before it.
  const double x = 2.0 * std::numbers::pi * phase;
  const double twice_cos = 2.0 * std::cos(x);
  double before = 0.0, sine = std::sin(x), sum = 0.0;
  for (int k = 1; k <= harmonics; k += 2) {
    sum += sine / k;
    const double next = twice_cos * sine - before;
    before = next;
    sine = twice_cos * next - sine;
  }
  return 4.0 / std::numbers::pi * sum;
}

}  // namespace

double SpeakerSynth::position_locked() const {
  return origin_ + static_cast<double>(rendered_) * pace_ / kRate;
}

double SpeakerSynth::position() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return position_locked();
}

bool SpeakerSynth::quiet_locked() const {
  return pending_.empty() && !sounding_ && envelope_ == 0.0;
}

bool SpeakerSynth::quiet() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return quiet_locked();
}

void SpeakerSynth::add(const SpeakerEntry& entry) {
  if (!(entry.length > 0.0)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const double start = std::max(entry.start, position_locked());
  pending_.push_back({start, entry.length, entry.frequency});
}

void SpeakerSynth::silence(double at) {
  std::lock_guard<std::mutex> lock(mutex_);
  at = std::max(at, position_locked());
  while (!pending_.empty() && pending_.back().start >= at) pending_.pop_back();
  for (SpeakerEntry& e : pending_) e.cut_at(at);
  current_.cut_at(at);
}

void SpeakerSynth::set_position_locked(double t) {
  origin_ = t;
  rendered_ = 0;
  advance_timeline(t);
}

void SpeakerSynth::set_position(double t) {
  std::lock_guard<std::mutex> lock(mutex_);
  set_position_locked(t);
}

void SpeakerSynth::follow(double t, double tolerance) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (quiet_locked() || std::abs(position_locked() - t) > tolerance) set_position_locked(t);
}

void SpeakerSynth::advance_timeline(double t) {
  while (!pending_.empty() && pending_.front().start <= t) {
    current_ = pending_.front();
    pending_.pop_front();
    sounding_ = true;
  }
  if (sounding_ && t >= current_.end()) sounding_ = false;
}

void SpeakerSynth::set_pace(double pace) {
  std::lock_guard<std::mutex> lock(mutex_);
  origin_ = position_locked();
  rendered_ = 0;
  pace_ = pace;
}

void SpeakerSynth::set_gain(double gain) {
  std::lock_guard<std::mutex> lock(mutex_);
  gain_ = std::clamp(gain, 0.0, 1.0);
}

std::size_t SpeakerSynth::render(std::int16_t* out, std::size_t n) {
  static const double kLowPass = 1.0 - std::exp(-2.0 * std::numbers::pi * kLowPassCorner / kRate);
  std::lock_guard<std::mutex> lock(mutex_);
  // A silent speaker with nothing to come, once its last note has died
  // away, is plain zeros.
  if (pending_.empty() && !sounding_ && envelope_ == 0.0 && std::abs(low_pass_1_) < 1e-6 &&
      std::abs(low_pass_2_) < 1e-6) {
    std::fill(out, out + n, std::int16_t{0});
    rendered_ += static_cast<long long>(n);
    return n;
  }
  for (std::size_t i = 0; i < n; ++i) {
    advance_timeline(position_locked());
    const int frequency = sounding_ ? current_.frequency : 0;
    const bool audible = frequency > 0 && frequency < kHighestFrequency;
    if (audible && frequency != played_frequency_) {
      played_frequency_ = frequency;
      increment_ = static_cast<double>(frequency) / kRate;
      harmonics_ = frequency < kFewHarmonicsFrom ? 0 : static_cast<int>(kBandLimit / frequency);
    }
    if (audible) {
      envelope_ = std::min(1.0, envelope_ + 1.0 / kRampSamples);
    } else {
      envelope_ = std::max(0.0, envelope_ - 1.0 / kRampSamples);
    }

    double wave = 0.0;
    if (increment_ > 0.0) {
      wave = square_wave(phase_, increment_, harmonics_);
      phase_ += increment_;
      if (phase_ >= 1.0) phase_ -= 1.0;
    }
    low_pass_1_ += kLowPass * (wave * envelope_ - low_pass_1_);
    low_pass_2_ += kLowPass * (low_pass_1_ - low_pass_2_);

    const double level = std::clamp(low_pass_2_ * kLevel * gain_, -1.0, 1.0);
    out[i] = static_cast<std::int16_t>(std::lround(level * 32767.0));
    ++rendered_;
  }
  return n;
}

void render_to_samples(const std::vector<SpeakerEntry>& sound, std::vector<std::int16_t>& samples) {
  SpeakerSynth synth;
  double end = 0.0;
  for (const SpeakerEntry& r : sound) {
    synth.add(r);
    end = std::max(end, r.end());
  }
  // The last ramp out belongs to the sound too.
  const auto count = static_cast<std::size_t>(std::ceil(end * SpeakerSynth::kRate + kRampSamples));
  samples.assign(end > 0.0 ? count : 0, 0);
  if (!samples.empty()) synth.render(samples.data(), samples.size());
}

}  // namespace wumple
