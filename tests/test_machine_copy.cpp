// Tests of copies of a running machine: a copy played on its own leaves the
// original as it was and plays as the original would; the open file is
// never shared (one read by name is opened again at the same place, any
// other is closed in the copy).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "level/level.h"
#include "play/play.h"
#include "shell/game.h"
#include "test_support.h"

namespace wumple {
namespace {

// What the speaker sounded on a host: the frequencies, in order.
std::vector<int> frequencies(const HeadlessHost& host) {
  std::vector<int> out;
  for (const SpeakerEntry& e : host.sound()) out.push_back(e.frequency);
  return out;
}

// Three frames of play, then a random number.
float play_on(Machine& m, GameState& g) {
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(play_frame(m, g), Outcome::none);
  return random_fraction(m);
}

TEST(MachineCopy, PlaysOnItsOwnAndAsTheOriginalWould) {
  ScratchDir dir{ScratchDir::entered};
  dir.write(level_file_name(0), BoardFile::filled(639, "6").level_text());
  TestMachine original;
  original.g.game_mode = 1;
  set_up_level(original.m, original.g);
  push_key_press(original.m, " ");  // a jump, with its sound
  const std::vector<std::uint8_t> pixels = original.m.play_screen.pixels;
  const double now = original.host.now();
  const std::uint64_t random_state = original.m.random_state;

  HeadlessHost copy_host;
  Machine copy;
  copy_machine(copy, original.m, copy_host);
  GameState copy_g = original.g;
  EXPECT_EQ(copy.host, &copy_host);
  // The machine's times are its host's seconds: the copy's host is brought
  // to the original's time (the level clock reads it).
  copy_host.wait_until(copy, now, false);
  const float copy_random = play_on(copy, copy_g);
  EXPECT_EQ(copy_g.worm_x, 70);  // jumped
  EXPECT_FALSE(copy_host.sound().empty());

  // The original has not moved: its screen, keys, speaker, clock, host
  // and random sequence are as they were.
  EXPECT_TRUE(original.m.play_screen.pixels == pixels);
  EXPECT_EQ(original.m.keys, std::deque<std::string>{" "});
  EXPECT_TRUE(original.m.speaker_queue.empty());
  EXPECT_TRUE(original.host.sound().empty());
  EXPECT_EQ(original.host.now(), now);
  EXPECT_EQ(original.host.keyboard_calls(), 0);
  EXPECT_EQ(original.m.random_state, random_state);

  // Played the same way, the original does what the copy did.
  const float original_random = play_on(original.m, original.g);
  EXPECT_TRUE(original.m.play_screen.pixels == copy.play_screen.pixels);
  EXPECT_EQ(original.g.worm_x, copy_g.worm_x);
  EXPECT_EQ(original.g.worm_y, copy_g.worm_y);
  EXPECT_EQ(original_random, copy_random);
  EXPECT_EQ(frequencies(original.host), frequencies(copy_host));
}

TEST(MachineCopy, ReadsTheOpenFileOnItsOwnFromWhereTheOriginalStands) {
  ScratchDir dir{ScratchDir::entered};
  dir.write("board.iso", "6\r\n2\r\n7\r\n*\r\n");
  TestMachine original;
  open_for_reading(original.m, "board.iso");
  EXPECT_EQ(read_item(original.m), "6");
  {
    // Made elsewhere: the copy finds the file all the same.
    ScratchDir elsewhere{ScratchDir::entered};
    HeadlessHost host;
    Machine copy;
    copy_machine(copy, original.m, host);
    ASSERT_EQ(copy.file_mode, FileMode::reading);
    EXPECT_NE(copy.file, original.m.file);
    EXPECT_EQ(read_item(copy), "2");
    // Copied again over itself, with its own file open: it stands where
    // the original stands once more.
    copy_machine(copy, original.m, host);
    EXPECT_EQ(read_item(copy), "2");
    EXPECT_EQ(read_item(copy), "7");
    EXPECT_EQ(read_item(copy), "*");
    close_files(copy);
  }
  // The original reads on where it stood, and closes its own file.
  EXPECT_EQ(read_item(original.m), "2");
  EXPECT_EQ(read_item(original.m), "7");
  EXPECT_EQ(read_item(original.m), "*");
  close_files(original.m);
}

// Open files that a copy cannot have a file of its own of: the copy has no
// file open, and the original's goes on.
TEST(MachineCopy, HasItsFileClosedWhereItWouldShareIt) {
  ScratchDir dir{ScratchDir::entered};
  const std::string level = "6\r\n*\r\n";
  struct Case {
    const char* what;
    void (*open)(Machine& m, const std::string& level);
    const char* original_reads;  // the original's next item; nullptr: it writes
  };
  const Case cases[] = {
      {"open for writing", [](Machine& m, const std::string&) { open_for_writing(m, "out.iso"); }, nullptr},
      {"bytes opened from memory", [](Machine& m, const std::string& text) { open_bytes_for_reading(m, text); }, "6"},
      {"a file gone from the disk",
       [](Machine& m, const std::string& text) {
         write_file("gone.iso", text);
         open_for_reading(m, "gone.iso");
         std::filesystem::remove("gone.iso");
       },
       "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine original;
    c.open(original.m, level);
    HeadlessHost host;
    Machine copy;
    copy_machine(copy, original.m, host);
    EXPECT_EQ(copy.file_mode, FileMode::closed);
    EXPECT_EQ(copy.file, nullptr);
    EXPECT_THROW(read_item(copy), PlatformFailure);
    EXPECT_THROW(write_line(copy, "2"), PlatformFailure);
    close_files(copy);
    if (c.original_reads) {
      EXPECT_EQ(read_item(original.m), c.original_reads);
    } else {
      write_line(original.m, "4");
      close_files(original.m);
      EXPECT_EQ(dir.read("out.iso"), "4\r\n");
    }
    close_files(original.m);
  }
}

// The machine owns its open file: a machine moved elsewhere takes the file
// with it, and the file is closed (all written out) when the machine goes,
// without a close_files.
TEST(MachineCopy, TheOpenFileGoesWithTheMachine) {
  ScratchDir dir{ScratchDir::entered};
  {
    TestMachine original;
    open_for_writing(original.m, "out.iso");
    write_line(original.m, "6");
    Machine moved = std::move(original.m);
    EXPECT_EQ(moved.file_mode, FileMode::writing);
    write_line(moved, "*");
  }
  EXPECT_EQ(dir.read("out.iso"), "6\r\n*\r\n");
}

}  // namespace
}  // namespace wumple
