// The recorder's pieces, each on its own: the recording's text and where
// its script stands, the live host's keyboard worked out from a mark, the
// machine's time against the live clock, and where the sealed parts go
// (a sink that fails, a file made anew, a file replaced whole).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "host/common/runs/keyboard_watch.h"
#include "host/common/runs/paced_clock.h"
#include "host/common/runs/recording_writer.h"
#include "host/common/runs/run_file.h"
#include "host/common/runs/run_output.h"
#include "host/common/runs/script.h"
#include "host/common/runs/sealed_part.h"
#include "test_support.h"

namespace wumple {
namespace {

// The lines a writer wrote after its header and first sum.
std::string steps_written(const RecordingWriter& w) {
  const std::string& t = w.text();
  return t.substr(t.find('\n', t.find('\n') + 1) + 1);
}

TEST(RecordingWriter, WaitsLandInsideTheirWaitAndNeverGoBack) {
  struct Case {
    const char* what;
    RecordingWriter::Place from;
    double preferred, lo, hi;
    double lands;
    const char* lines;
  };
  const std::vector<Case> cases = {
      {"at a call: to the millisecond", {3, 10, true}, 10.2504, 10, 11, 10.25, "wait 0.25\n"},
      {"a short wait: finer", {3, 10, true}, 10.00004, 10, 10.00005, 10.00004, "wait 0.00004\n"},
      {"asked for the wait's start: its middle", {3, 10, true}, 10, 10, 10.5, 10.25, "wait 0.25\n"},
      {"already inside, asked earlier: stays", {3, 10.4, false}, 10.2, 10, 11, 10.4, ""},
      {"already inside, asked later: on from there", {3, 10.4, false}, 10.9, 10, 11, 10.9, "wait 0.5\n"},
      {"already inside, a hair later: stays", {3, 10.4, false}, 10.4001, 10, 11, 10.4, ""},
      {"past the wait's end (a clock step): stays", {3, 11.25, false}, 11, 10, 11, 11.25, ""},
  };
  for (const Case& c : cases) {
    RecordingWriter w(kNoon);
    w.stand_at(c.from);
    EXPECT_DOUBLE_EQ(w.wait_to(c.preferred, c.lo, c.hi), c.lands) << c.what;
    EXPECT_EQ(steps_written(w), c.lines) << c.what;
  }
}

TEST(RecordingWriter, EverySealedPrefixIsAWholeRecording) {
  RecordingWriter w(kNoon);
  w.polls_to(2, 0.1);
  w.key("1");
  w.seal();
  const std::string first = w.text().substr(0, w.sealed_size());
  w.polls_to(5, 0.2);
  w.wait_to(0.25, 0.2, 0.3);
  w.key(std::string("\0;", 2));
  EXPECT_TRUE(w.unsealed());
  w.seal();
  w.seal();  // nothing new: no second sum
  const Script a = read_script(first), b = read_script(w.text());
  EXPECT_EQ(a.steps.size(), 2u);
  ASSERT_EQ(b.steps.size(), 5u);
  EXPECT_EQ(b.steps[4].text, std::string("\0;", 2));
  EXPECT_EQ(w.sealed_size(), w.text().size());
}

TEST(SealedPart, KeepsARecordingUpToItsLastGoodSum) {
  RecordingWriter w(kNoon);
  std::vector<std::size_t> ends = {w.sealed_size()};
  for (int part = 1; part <= 3; ++part) {
    w.polls_to(part * 10, part);
    w.key("p");
    w.seal();
    ends.push_back(w.sealed_size());
  }
  const std::string whole = w.text();
  auto with_byte = [&](std::size_t at, char c) {
    std::string t = whole;
    t[at] = c;
    return t;
  };
  struct Case {
    const char* what;
    std::string text;
    std::size_t kept;  // bytes
  };
  const std::vector<Case> cases = {
      {"whole", whole, whole.size()},
      {"cut in the last part's middle", whole.substr(0, ends[2] + 3), ends[2]},
      {"cut in its sum line", whole.substr(0, whole.size() - 2), ends[2]},
      {"a bad byte in the second part", with_byte(ends[1] + 1, 'x'), ends[1]},
      {"a bad last sum", with_byte(whole.size() - 2, whole[whole.size() - 2] == '0' ? '1' : '0'), ends[2]},
      {"cut in the header", whole.substr(0, 10), 0},
  };
  for (const Case& c : cases) {
    const SealedPart p = sealed_part(c.text);
    EXPECT_EQ(p.text, whole.substr(0, c.kept)) << c.what;
    if (c.kept > 0) {
      EXPECT_NO_THROW(read_script(p.text)) << c.what;
    }
  }
  // The header and its sum, then three parts of a poll, a key and a sum.
  EXPECT_EQ(sealed_part(whole).lines_kept, 11);
  EXPECT_EQ(sealed_part(whole.substr(0, ends[2] + 3)).lines_total, 9);
}

TEST(KeyboardWatch, TellsKeysTakenBackFromPresses) {
  Machine m;
  m.keys = {"a", "b", "c"};
  m.presses = 5;
  m.keys_buffered = 3;
  const KeyboardMark before = KeyboardMark::of(m);
  // The live host takes "b" back, adds "d", and a shift alone comes.
  m.keys = {"a", "c", "d"};
  m.presses = 7;
  const KeyboardChange c = KeyboardChange::since(m, before);
  EXPECT_EQ(c.withdrawn, std::vector<std::size_t>{1});
  EXPECT_EQ(c.pressed, (std::vector<std::string>{"d", ""}));
  std::vector<Arrival> waiting;
  const std::vector<Arrival> got = arrivals_of(waiting, before, c, 1, 2, true);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].withdraw, 2);
  EXPECT_EQ(got[1].chars, "d");
  EXPECT_EQ(got[2].chars, "");
  before.restore(m);
  EXPECT_EQ(m.keys, before.keys);
  EXPECT_EQ(m.presses, 5u);
}

TEST(KeyboardWatch, AKeyTakenBackBeforeItsCallIsAPressWithoutAKey) {
  // "x" came and waits for its keyboard call; then it is taken back out.
  Machine m;
  m.keys = {"a", "x"};
  m.presses = 2;
  std::vector<Arrival> waiting = {{"x", 0, 0, 1, true}};
  const KeyboardMark before = KeyboardMark::of(m);
  m.keys = {"a"};
  const std::vector<Arrival> got = arrivals_of(waiting, before, KeyboardChange::since(m, before), 1, 2, true);
  EXPECT_TRUE(got.empty());
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].chars, "");
  EXPECT_EQ(waiting[0].withdraw, 0);
}

TEST(PacedClock, RunsAtItsSpeedFromItsAnchor) {
  PacedClock c;
  c.anchor(100, 5);
  EXPECT_DOUBLE_EQ(c.machine_of(102), 7);
  c.anchor(102, 7);
  c.set_speed(8);
  EXPECT_DOUBLE_EQ(c.machine_of(103), 15);
  EXPECT_DOUBLE_EQ(c.real_of(15), 103);
}

// A sink that holds up to `room` bytes, and refuses what would go beyond.
class RoomySink : public RunSink {
 public:
  explicit RoomySink(std::size_t room, std::string* held) : room_(room), held_(held) {}
  bool append(std::string_view bytes, std::string& why) override {
    ++(*appends);
    if (held_->size() + bytes.size() > room_) {
      why = "no room";
      return false;
    }
    held_->append(bytes);
    return true;
  }
  std::string name() const override { return "roomy"; }
  int* appends = nullptr;

 private:
  std::size_t room_;
  std::string* held_;
};

TEST(RunOutput, StopsAtTheFirstFailureKeepingWhatWasWholeAndSaysSoOnce) {
  std::string held;
  int appends = 0, told = 0;
  auto sink = std::make_unique<RoomySink>(40, &held);
  sink->appends = &appends;
  RunOutput out;
  out.on_stop = [&](const std::string& name, const std::string& why) {
    ++told;
    EXPECT_EQ(name, "roomy");
    EXPECT_EQ(why, "no room");
  };
  const std::string text = "0123456789abcdefghij0123456789abcdefghijXYZ";
  out.to(std::move(sink), text, 10);
  out.keep(text, 30);
  out.keep(text, 30);  // nothing new
  EXPECT_EQ(appends, 2);
  out.keep(text, 43);  // no room: stops
  out.keep(text, 43);  // and never again, even with room
  EXPECT_EQ(appends, 3);
  EXPECT_EQ(held, text.substr(0, 30));
  EXPECT_EQ(out.kept(), 30u);
  EXPECT_TRUE(out.stopped());
  EXPECT_EQ(told, 1);
}

TEST(RunOutput, IsDueASealAtMostItsIntervalAfterTheLast) {
  RunOutput out;
  out.seal_every(0.9);
  out.sealed_at(10);
  EXPECT_FALSE(out.seal_due(10.89));
  EXPECT_TRUE(out.seal_due(10.9));
  EXPECT_DOUBLE_EQ(out.next_seal(), 10.9);
}

TEST(FileSink, AFreshRunFileIsNeverAnotherFileNorALink) {
  ScratchDir dir;
  std::string why;
  const std::string path = dir.file("run.txt");
  auto sink = FileSink::create(path, true, why);
  ASSERT_TRUE(sink) << why;
  ASSERT_TRUE(sink->append("recording", why));
  // Another one at the same name (a second instance): refused.
  EXPECT_FALSE(FileSink::create(path, true, why));
  // A planted link to someone's file: refused, and that file untouched.
  const std::string victim = dir.file("victim.conf");
  std::ofstream(victim) << "mine";
  std::filesystem::create_symlink(victim, dir.file("link.txt"));
  EXPECT_FALSE(FileSink::create(dir.file("link.txt"), true, why));
  EXPECT_EQ(file_bytes(victim), "mine");
  // What the player names is emptied and written; a folder or a pipe is not.
  auto named = FileSink::create(victim, false, why);
  ASSERT_TRUE(named) << why;
  ASSERT_TRUE(named->append("new", why));
  named.reset();
  EXPECT_EQ(file_bytes(victim), "new");
  EXPECT_FALSE(FileSink::create(dir.path.string(), false, why));
  EXPECT_EQ(why, "it is a folder");
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  EXPECT_FALSE(FileSink::create(dir.file("pipe"), false, why));
  EXPECT_EQ(why, "it is not a plain file");
}

TEST(FileSink, AFullDiskLeavesTheFileAtItsLastWholePart) {
  // The size limit of files stands in for a full disk: a write beyond it
  // fails part way.
  ScratchDir dir;
  std::string why;
  const std::string path = dir.file("run.txt");
  auto sink = FileSink::create(path, true, why);
  ASSERT_TRUE(sink);
  ASSERT_TRUE(sink->append(std::string(3000, 'a'), why));
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const bool second = sink->append(std::string(3000, 'b'), why);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(second);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(file_bytes(path), std::string(3000, 'a'));
}

TEST(ReplaceFile, ReplacesWholeOrLeavesAllAsItWas) {
  ScratchDir dir;
  std::string why;
  const std::string slot = dir.file("slot-1.txt");
  ASSERT_TRUE(replace_file(slot, "first", why)) << why;
  ASSERT_TRUE(replace_file(slot, "second", why)) << why;
  EXPECT_EQ(file_bytes(slot), "second");
  // A folder where the file should be: refused, nothing left beside it.
  std::filesystem::create_directory(dir.file("slot-2.txt"));
  EXPECT_FALSE(replace_file(dir.file("slot-2.txt"), "x", why));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"slot-1.txt", "slot-2.txt"}));
}

TEST(ReadRegularFile, ReadsPlainFilesOfTheirSizeAndSaysWhatElseIsThere) {
  ScratchDir dir;
  std::string text, why;
  std::ofstream(dir.file("a.txt")) << "abc";
  EXPECT_TRUE(read_regular_file(dir.file("a.txt"), text, why, 3));
  EXPECT_EQ(text, "abc");
  EXPECT_FALSE(read_regular_file(dir.file("a.txt"), text, why, 2));
  EXPECT_EQ(why, "larger than 2 bytes");
  EXPECT_FALSE(read_regular_file(dir.file("none.txt"), text, why, 100));
  EXPECT_EQ(why, "no such file");
  EXPECT_FALSE(read_regular_file(dir.path.string(), text, why, 100));
  EXPECT_EQ(why, "it is a folder");
  EXPECT_FALSE(read_regular_file("/dev/zero", text, why, 100));
  EXPECT_EQ(why, "it is not a plain file");
  std::filesystem::create_symlink(dir.file("a.txt"), dir.file("link"));
  EXPECT_FALSE(read_regular_file(dir.file("link"), text, why, 100));
  EXPECT_EQ(why, "a symbolic link");
}

}  // namespace
}  // namespace wumple
