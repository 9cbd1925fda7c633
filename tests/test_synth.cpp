// Tests of the speaker synthesiser and the WAV writer: when notes sound and
// stop, their pitch and level, no aliases of high notes, no clicks where
// notes meet, the audio clock following the host clock, and the file the
// headless host writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "host/common/sound/synth.h"
#include "host/capture/wav.h"

namespace wumple {
namespace {

constexpr int kRate = SpeakerSynth::kRate;

int sample_at(double t) { return static_cast<int>(std::lround(t * kRate)); }

// The largest magnitude of samples[from, to).
int peak(const std::vector<std::int16_t>& s, double from, double to) {
  int p = 0;
  for (int i = std::max(0, sample_at(from)); i < std::min<int>(s.size(), sample_at(to)); ++i) {
    p = std::max(p, std::abs(static_cast<int>(s[i])));
  }
  return p;
}

// Strength of frequency f in samples[from, to), Hann-windowed.
double strength(const std::vector<std::int16_t>& s, double from, double to, double f) {
  const int a = sample_at(from), n = sample_at(to) - a;
  double re = 0, im = 0;
  for (int i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
    const double x = s[a + i] * w, phase = 2 * std::numbers::pi * f * i / kRate;
    re += x * std::cos(phase);
    im += x * std::sin(phase);
  }
  return std::hypot(re, im);
}

// Upward zero crossings in samples[from, to), per second.
double crossings_per_second(const std::vector<std::int16_t>& s, double from, double to) {
  int count = 0;
  for (int i = sample_at(from) + 1; i < sample_at(to); ++i) count += s[i - 1] < 0 && s[i] >= 0;
  return count / (to - from);
}

std::vector<std::int16_t> render(const std::vector<SpeakerEntry>& sound) {
  std::vector<std::int16_t> s;
  render_to_samples(sound, s);
  return s;
}

// Silence where nothing is told, sound where a note is, sound ending where
// a silence or the next entry cuts it, a little more than the 2 ms ramp
// out allowed for.
TEST(SpeakerSynth, NotesSoundExactlyWhereTheTimelinePutsThem) {
  struct Case {
    const char* name;
    std::vector<SpeakerEntry> sound;
    std::vector<std::pair<double, double>> sounding;  // the intervals that sound
  };
  const Case cases[] = {
      {"one note", {{0.1, 0.2, 440}}, {{0.1, 0.3}}},
      {"a gap is silence", {{0.1, 0.1, 440}, {0.3, 0.1, 523}}, {{0.1, 0.2}, {0.3, 0.4}}},
      {"a rest is silence", {{0.1, 0.1, 440}, {0.2, 0.1, 0}, {0.3, 0.1, 523}}, {{0.1, 0.2}, {0.3, 0.4}}},
      {"the next entry cuts a note", {{0.1, 0.5, 440}, {0.2, 0.1, 0}}, {{0.1, 0.2}}},
      {"notes beyond hearing are silent", {{0.1, 0.2, 22000}}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::int16_t> s = render(c.sound);
    double quiet_from = 0;
    for (auto [from, to] : c.sounding) {
      EXPECT_EQ(peak(s, quiet_from, from), 0) << c.name << ": before " << from;
      EXPECT_GT(peak(s, from + 0.003, to - 0.001), 8000) << c.name << ": " << from << " to " << to;
      quiet_from = to + 0.003;
    }
    EXPECT_EQ(peak(s, quiet_from, 1.0), 0) << c.name << ": after the last note";
  }
}

// A slower game plays the same timeline slower: at half pace a note lasts
// twice as long and starts twice as late, at its own pitch.
TEST(SpeakerSynth, ASlowerPaceLengthensNotesAndKeepsTheirPitch) {
  for (double pace : {1.0, 0.7, 0.5}) {
    SpeakerSynth synth;
    synth.set_pace(pace);
    synth.add({0.1, 0.2, 440});
    std::vector<std::int16_t> s(kRate * 1);
    synth.render(s.data(), s.size());
    const double from = 0.1 / pace, to = 0.3 / pace;
    EXPECT_EQ(peak(s, 0, from - 0.001), 0) << "pace " << pace;
    EXPECT_GT(peak(s, from + 0.003, to - 0.001), 8000) << "pace " << pace;
    EXPECT_EQ(peak(s, to + 0.003, 1.0), 0) << "pace " << pace;
    EXPECT_NEAR(crossings_per_second(s, from + 0.01, to - 0.01), 440, 8) << "pace " << pace;
    EXPECT_NEAR(synth.position(), 1.0 * pace, 1e-9);
  }
}

TEST(SpeakerSynth, SilenceCutsTheNoteAndDropsWhatComesLater) {
  SpeakerSynth synth;
  synth.add({0.0, 1.0, 440});
  synth.add({1.0, 1.0, 660});
  std::vector<std::int16_t> s(2 * kRate);
  synth.render(s.data(), kRate / 10);  // the first note is sounding
  synth.silence(0.25);
  synth.render(s.data() + kRate / 10, s.size() - kRate / 10);
  EXPECT_GT(peak(s, 0.1, 0.25), 8000);
  EXPECT_EQ(peak(s, 0.255, 2.0), 0);
  EXPECT_TRUE(synth.quiet());
}

TEST(SpeakerSynth, AnEntryAlreadyDueStartsAtOnce) {
  SpeakerSynth synth;
  std::vector<std::int16_t> s(kRate / 10);
  synth.render(s.data(), s.size());
  synth.add({0.05, 0.05, 440});  // due half-way through what was rendered
  synth.render(s.data(), s.size());
  EXPECT_GT(peak(s, 0.005, 0.045), 8000);
  EXPECT_EQ(peak(s, 0.055, 0.1), 0);
}

TEST(SpeakerSynth, PitchAndLevelHoldAcrossTheRange) {
  for (int f : {65, 440, 1047, 1500, 4186, 7902}) {
    const std::vector<std::int16_t> s = render({{0.0, 1.0, f}});
    EXPECT_NEAR(crossings_per_second(s, 0.1, 0.9), f, 2.0) << f << " Hz";
    const double level = peak(s, 0.1, 0.9) / 32767.0;
    EXPECT_GT(level, 0.2) << f << " Hz";
    EXPECT_LT(level, 0.34) << f << " Hz";
  }
}

// A square wave's odd harmonics above half the rate fold back into the
// band; the synthesiser must leave none there.
TEST(SpeakerSynth, HighNotesDoNotAlias) {
  for (int f : {2093, 4186, 7902}) {
    const std::vector<std::int16_t> s = render({{0.0, 1.0, f}});
    const double fundamental = strength(s, 0.1, 0.9, f);
    for (int k = 3; k <= 15; k += 2) {
      double alias = std::fmod(static_cast<double>(k) * f, kRate);
      if (alias > kRate / 2) alias = kRate - alias;
      if (k * f < kRate / 2) continue;  // a true harmonic, not an alias
      EXPECT_LT(20 * std::log10(strength(s, 0.1, 0.9, alias) / fundamental), -60)
          << f << " Hz, harmonic " << k << " folded to " << alias << " Hz";
    }
  }
}

// Where a note starts out of silence, gives way to another or stops, no
// step between samples is larger than the notes' own steps.
TEST(SpeakerSynth, NoClicksWhereNotesMeet) {
  const std::vector<std::int16_t> s = render({{0.1, 0.2, 262}, {0.3, 0.2, 330}, {0.5, 0.1, 0}});
  auto largest_step = [&](double from, double to) {
    int step = 0;
    for (int i = sample_at(from) + 1; i < sample_at(to); ++i) step = std::max(step, std::abs(s[i] - s[i - 1]));
    return step;
  };
  const int within = std::max(largest_step(0.15, 0.25), largest_step(0.35, 0.45));
  EXPECT_LE(largest_step(0.09, 0.11), within) << "start";
  EXPECT_LE(largest_step(0.29, 0.31), within) << "change of note";
  EXPECT_LE(largest_step(0.49, 0.51), within) << "stop";
  // The ramp in: the first 0.2 ms stay below a tenth of the level.
  EXPECT_LT(peak(s, 0.1, 0.1002), 1000);
}

TEST(SpeakerSynth, FollowsTheClockOnlyWhenItDriftsOrIsSilent) {
  SpeakerSynth synth;
  synth.follow(5.0, 0.04);
  EXPECT_DOUBLE_EQ(synth.position(), 5.0) << "silent: jumps at once";
  synth.add({5.0, 10.0, 440});
  synth.follow(5.03, 0.04);
  EXPECT_DOUBLE_EQ(synth.position(), 5.0) << "within tolerance: keeps its own time";
  synth.follow(5.1, 0.04);
  EXPECT_DOUBLE_EQ(synth.position(), 5.1) << "drifted: put back in step";
  std::vector<std::int16_t> s(480);
  synth.render(s.data(), s.size());
  EXPECT_DOUBLE_EQ(synth.position(), 5.11);
  EXPECT_GT(peak(s, 0.005, 0.01), 8000) << "the note sounds on";
}

TEST(Wav, HeaderAndSamplesAsWritten) {
  const std::string path = ::testing::TempDir() + "wumple_test.wav";
  const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 258};
  ASSERT_TRUE(write_wav(path, samples, 48000));
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  ASSERT_EQ(f.size(), 44u + 12u);
  auto u16 = [&](int at) { return f[at] | f[at + 1] << 8; };
  auto u32 = [&](int at) { return static_cast<unsigned>(u16(at) | u16(at + 2) << 16); };
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), 36u + 12u);
  EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1);       // PCM
  EXPECT_EQ(u16(22), 1);       // mono
  EXPECT_EQ(u32(24), 48000u);  // rate
  EXPECT_EQ(u32(28), 96000u);  // bytes a second
  EXPECT_EQ(u16(32), 2);
  EXPECT_EQ(u16(34), 16);
  EXPECT_EQ(std::string(f.begin() + 36, f.begin() + 40), "data");
  EXPECT_EQ(u32(40), 12u);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(static_cast<std::int16_t>(u16(44 + 2 * static_cast<int>(i))), samples[i]) << i;
  }
  EXPECT_FALSE(write_wav("/nonexistent-dir/x.wav", samples, 48000));
}

}  // namespace
}  // namespace wumple
