// Tests of music strings and the speaker queue: the notes each string
// sounds, the settings it leaves behind, the game's own tunes, foreground
// and background timing, and the strings that are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services.h"
#include "tests/test_support.h"

namespace wumple {
namespace {

// One note as the speaker sounded it: its pitch, then how long it sounds
// and how long the silence after it lasts.
struct Note {
  int frequency;
  double sound, silence;
};

// The notes the host was told, pairing each sound with its silence, and
// checking that every entry starts where the one before it ended.
std::vector<Note> notes_sounded(const HeadlessHost& host) {
  const std::vector<SpeakerEntry>& sound = host.sound();
  EXPECT_EQ(sound.size() % 2, 0u);
  std::vector<Note> notes;
  for (std::size_t i = 0; i + 1 < sound.size(); i += 2) {
    EXPECT_GT(sound[i].frequency, 0) << "entry " << i;
    EXPECT_EQ(sound[i + 1].frequency, 0) << "entry " << i + 1;
    EXPECT_DOUBLE_EQ(sound[i + 1].start, sound[i].start + sound[i].length) << "entry " << i + 1;
    if (i > 0) {
      EXPECT_DOUBLE_EQ(sound[i].start, sound[i - 1].start + sound[i - 1].length) << "entry " << i;
    }
    notes.push_back({sound[i].frequency, sound[i].length, sound[i + 1].length});
  }
  return notes;
}

// A note of length n: 2/n seconds, 7/8 of it sounding.
Note note(int frequency, int length) {
  return {frequency, 2.0 / length * 7 / 8, 2.0 / length / 8};
}

struct MusicCase {
  const char* music;
  std::vector<Note> notes;
  int octave_after;
  int length_after;
  bool background_after;
};

const MusicCase kMusicCases[] = {
    {"c", {note(1047, 4)}, 4, 4, false},                        // 1046.5 rounds up
    {"C D E F G A B", {note(1047, 4), note(1175, 4), note(1319, 4), note(1397, 4), note(1568, 4), note(1760, 4), note(1976, 4)}, 4, 4, false},
    {"o0cdefgab", {note(65, 4), note(73, 4), note(82, 4), note(87, 4), note(98, 4), note(110, 4), note(123, 4)}, 0, 4, false},
    {"O6B64", {note(7902, 64)}, 6, 4, false},
    {"o3f", {note(699, 4)}, 3, 4, false},                       // 698.5 rounds up
    {"a1 a2 a16", {note(1760, 1), note(1760, 2), note(1760, 16)}, 4, 4, false},
    {"L8 g g16 g", {note(1568, 8), note(1568, 16), note(1568, 8)}, 4, 8, false},
    {"l64", {}, 4, 64, false},
    {"e 8", {note(1319, 8)}, 4, 4, false},                      // blanks before a length
    {"O 2 d", {note(294, 4)}, 2, 4, false},
    {"o3 >>>> c", {note(4186, 4)}, 6, 4, false},                // no higher than 6
    {"O3 <<<< c", {note(65, 4)}, 0, 4, false},                  // no lower than 0
    {"o5<c>c", {note(1047, 4), note(2093, 4)}, 5, 4, false},
    {"MB", {}, 4, 4, true},
    {"mbmf", {}, 4, 4, false},
    {"m b c", {note(1047, 4)}, 4, 4, true},
    {"MBO0L32EFGEFDC", {note(82, 32), note(87, 32), note(98, 32), note(82, 32), note(87, 32), note(73, 32), note(65, 32)}, 0, 32, true},  // death tune
    {"", {}, 4, 4, false},
};

TEST(Music, StringsSoundTheirNotesAndLeaveTheirSettings) {
  for (const MusicCase& c : kMusicCases) {
    SCOPED_TRACE(c.music);
    TestMachine t;
    play_music(t.m, c.music);
    const std::vector<Note> got = notes_sounded(t.host);
    ASSERT_EQ(got.size(), c.notes.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].frequency, c.notes[i].frequency) << "note " << i;
      EXPECT_DOUBLE_EQ(got[i].sound, c.notes[i].sound) << "note " << i;
      EXPECT_DOUBLE_EQ(got[i].silence, c.notes[i].silence) << "note " << i;
    }
    EXPECT_EQ(t.m.octave, c.octave_after);
    EXPECT_EQ(t.m.default_length, c.length_after);
    EXPECT_EQ(t.m.background, c.background_after);
  }
}

// The completion tune goes down one octave more than up: every playing
// starts an octave lower, until the octave can go no lower.
TEST(Music, CompletionTuneDriftsDownToTheLowestOctave) {
  const char* tune = "<a8a8b8>c4<a8a8b8>c4<b8>e8<b8>e16c16d16c16<b16a8";
  const int octave_after[] = {3, 2, 1, 0, 0, 0};
  const int first_note[] = {880, 440, 220, 110, 110, 110};
  TestMachine t;
  std::size_t heard = 0;
  for (int playing = 0; playing < 6; ++playing) {
    SCOPED_TRACE(playing);
    play_music(t.m, tune);
    EXPECT_EQ(t.m.octave, octave_after[playing]);
    ASSERT_EQ(t.host.sound().size(), heard + 2 * 17);
    EXPECT_EQ(t.host.sound()[heard].frequency, first_note[playing]);
    heard = t.host.sound().size();
  }
}

// After the death tune all music is background at octave 0: the jump
// sound's "<<<" cannot go lower, and its ">>>" leaves octave 3.
TEST(Music, JumpSoundAfterTheDeathTune) {
  TestMachine t;
  play_music(t.m, "MBO0L32EFGEFDC");
  const std::size_t before = t.host.sound().size();
  play_music(t.m, "<<< mb c64d64e64f64g64g64f64e64d64c64>>>");
  EXPECT_EQ(t.m.octave, 3);
  EXPECT_TRUE(t.m.background);
  const std::vector<Note> all = notes_sounded(t.host);
  const std::vector<int> jump = {65, 73, 82, 87, 98, 98, 87, 82, 73, 65};
  ASSERT_EQ(all.size(), before / 2 + jump.size());
  for (std::size_t i = 0; i < jump.size(); ++i) {
    EXPECT_EQ(all[before / 2 + i].frequency, jump[i]) << "jump note " << i;
    EXPECT_DOUBLE_EQ(all[before / 2 + i].sound, 2.0 / 64 * 7 / 8) << "jump note " << i;
  }
}

TEST(Music, ForegroundReturnsWhenTheStringHasSounded) {
  TestMachine t;
  play_music(t.m, "L4 CDE C8");
  EXPECT_DOUBLE_EQ(machine_now(t.m), 1.75);
  play_music(t.m, "c2");
  EXPECT_DOUBLE_EQ(machine_now(t.m), 2.75);
  EXPECT_DOUBLE_EQ(t.host.sound().back().start + t.host.sound().back().length, 2.75);
}

// The queue holds 19 notes; the 20th waits until the first has ended.
TEST(Music, BackgroundReturnsAtOnceUntilTheQueueIsFull) {
  TestMachine t;
  play_music(t.m, "MB L64");
  for (int n = 1; n <= 19; ++n) play_music(t.m, "c");
  EXPECT_EQ(machine_now(t.m), 0);
  EXPECT_EQ(t.m.speaker_queue.size(), 38u);
  play_music(t.m, "d");
  EXPECT_DOUBLE_EQ(machine_now(t.m), 2.0 / 64);
  // The notes queue one after another with no gap.
  EXPECT_DOUBLE_EQ(t.host.sound().back().start + t.host.sound().back().length, 20 * 2.0 / 64);
  notes_sounded(t.host);

  // Once the queue has played out, a string starts at once, now.
  wait_until(t.m, 5.0);
  play_music(t.m, "e");
  EXPECT_EQ(machine_now(t.m), 5.0);
  EXPECT_EQ(t.host.sound()[t.host.sound().size() - 2].start, 5.0);
  EXPECT_EQ(t.m.speaker_queue.size(), 2u);
}

TEST(Music, ForegroundNotesWaitBehindBackgroundOnes) {
  TestMachine t;
  play_music(t.m, "MB L8 CC MF");
  EXPECT_EQ(machine_now(t.m), 0);
  play_music(t.m, "c8");
  EXPECT_DOUBLE_EQ(machine_now(t.m), 0.75);
  EXPECT_EQ(notes_sounded(t.host).size(), 3u);
}

TEST(Music, SilenceEmptiesTheQueue) {
  TestMachine t;
  play_music(t.m, "MB L4 CDEFG");
  wait_until(t.m, 0.6);
  silence_speaker(t.m);
  EXPECT_TRUE(t.m.speaker_queue.empty());
  // Only the first note and the start of the second were heard.
  ASSERT_EQ(t.host.sound().size(), 3u);
  EXPECT_DOUBLE_EQ(t.host.sound()[2].length, 0.1);
  play_music(t.m, "c");
  EXPECT_EQ(t.host.sound()[3].start, 0.6);
}

TEST(Music, BadStringsAreAnIllegalFunctionCall) {
  const char* bad[] = {
      "H",   "c0",  "c65", "c99999999999999999999", "O7", "O",  "o x", "L0", "L65", "L",
      "M",   "MX",  "MN",  "C#",  "C+", "C-", "C.", "P4", "N10", "T120", "X", ",", "\t", "1",
  };
  for (const char* music : bad) {
    SCOPED_TRACE(music);
    TestMachine t;
    try {
      play_music(t.m, music);
      ADD_FAILURE() << "accepted";
    } catch (const PlatformFailure& e) {
      EXPECT_STREQ(e.what(), kIllegalFunctionCall);
    }
  }
}

// A string is played up to the point where it goes wrong.
TEST(Music, NotesBeforeAFaultAreStillPlayed) {
  TestMachine t;
  EXPECT_THROW(play_music(t.m, "O2 C D Q E"), PlatformFailure);
  const std::vector<Note> got = notes_sounded(t.host);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].frequency, 294);
  EXPECT_EQ(t.m.octave, 2);
}

}  // namespace
}  // namespace wumple
