// Faults and bad input on the headless host: broken or missing level files,
// the random level's file, an unwritable directory and the interpreter.
// Each case runs the real program and checks how it ends.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scenario_support.h"

namespace wumple {
namespace {

// Start the campaign and let level 0 run a few frames.
constexpr const char* kStartCampaign = "polls 2\nkey 1\npolls 5\n";
constexpr const char* kStartRandomGame = "polls 2\nkey 4\npolls 5\n";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

long peak_child_kilobytes() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

std::vector<std::string> names_in(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

int count_lines(const std::string& bytes) { return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n')); }

TEST(BrokenLevelFiles, EndAsTheGameReadsThem) {
  const std::string megabyte_line(1 << 20, 'x');
  const std::string megabyte_of_codes = BoardFile::filled((1u << 20) / 3, "2").level_text();
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"lines ending in LF alone", "2\n2\n2\n*\n", 1, "Input past end of file"},
      {"no end marker", "2\r\n2\r\n6\r\n", 1, "Input past end of file"},
      {"an empty file", "", 1, "Input past end of file"},
      {"only commas", ",,,,,,\r\n,,,\r\n", 1, "Input past end of file"},
      {"only the end marker", "*\r\n", 0, nullptr},
      {"NUL bytes and junk", std::string("2\r\n\0\0\r\n\xff\xfe\r\n7,,1\r\n*\r\n", 20), 0, nullptr},
      {"a one-megabyte line", megabyte_line + "\r\n2\r\n*\r\n", 0, nullptr},
      {"a megabyte of tile codes", megabyte_of_codes, 0, nullptr},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.copy_data();
    dir.write("l1.txt", c.bytes);
    const ShellRun run = run_headless(dir, kStartCampaign, "--final-shot end.pgm");
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.output;
    if (c.message) {
      EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << ": " << run.output;
    } else {
      // The attempt is under way: the worm is on the play screen.
      const Shot s = read_pgm(dir.file("end.pgm"));
      EXPECT_EQ(s.at(50, 105), 11) << c.name;
    }
  }
  // Reading is item by item: even the megabyte cases stay small. (The
  // address sanitizer's own allocator holds far more than the game does.)
  if (!kSanitized) {
    EXPECT_LT(peak_child_kilobytes(), 64 * 1024);
  }
}

TEST(BrokenLevelFiles, AMissingFileEndsBeforeThePlayScreenIsCleared) {
  ScratchDir dir;
  dir.copy_data();
  std::filesystem::remove(dir.file("l1.txt"));
  const std::vector<std::string> before = names_in(dir);
  const ShellRun run = run_headless(dir, kStartCampaign, "--final-shot end.pgm");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("File not found"), std::string::npos) << run.output;
  // Nothing in the directory changed but the test's own files.
  std::vector<std::string> after = names_in(dir);
  after.erase(std::remove_if(after.begin(), after.end(), [](const std::string& n) { return n == "end.pgm" || n == "script.txt"; }),
              after.end());
  std::vector<std::string> expected = before;
  expected.erase(std::remove(expected.begin(), expected.end(), "script.txt"), expected.end());
  EXPECT_EQ(after, expected);
}

TEST(RandomGame, PlaysWithoutAnEarlierRandomLevelAndWritesOnlyItsFile) {
  ScratchDir dir;
  dir.copy_data();
  std::filesystem::remove(dir.file("ran.iso"));
  const std::vector<std::string> before = names_in(dir);
  const ShellRun run = run_headless(dir, kStartRandomGame, "--final-shot end.pgm");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string level = dir.read("ran.iso");
  EXPECT_EQ(count_lines(level), 640);
  EXPECT_EQ(level.substr(level.size() - 3), "*\r\n");
  std::vector<std::string> expected = before;
  expected.push_back("end.pgm");
  expected.push_back("ran.iso");
  expected.push_back("script.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir), expected);
}

// The directory cannot be written: the random level can be neither deleted
// nor made. Root may write anywhere, so the game runs as nobody then.
TEST(RandomGame, AnUnwritableDirectoryGivesAClearMessage) {
  ScratchDir dir, script;
  dir.copy_data();
  script.write("random.txt", kStartRandomGame);
  // Whoever runs the game may read the script.
  std::filesystem::permissions(script.path, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  std::string prefix;
  if (geteuid() == 0) {
    if (system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "needs setpriv to drop root";
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    // nobody must reach the directory and the program, but not write in it.
    std::filesystem::permissions(dir.path, std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
  } else {
    std::filesystem::permissions(dir.path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }
  for (const bool with_old_level : {true, false}) {
    if (!with_old_level) {
      std::filesystem::permissions(dir.path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
      std::filesystem::remove(dir.file("ran.iso"));
      std::filesystem::permissions(dir.path, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    }
    const ShellRun run = run_shell("cd '" + dir.path.string() + "' && " + prefix + "'" WUMPLE_HEADLESS "' " +
                                   script.file("random.txt") + " 2>&1");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Permission denied"), std::string::npos) << run.output;
    EXPECT_EQ(std::filesystem::exists(dir.file("ran.iso")), with_old_level);
  }
}

TEST(OutsideCommand, AFailingProgramDoesNotStopTheGame) {
  ScratchDir dir;
  dir.write("failing.sh", "#!/bin/sh\necho it went wrong >&2\nexit 3\n");
  ASSERT_EQ(chmod(dir.file("failing.sh").c_str(), 0755), 0);
  const ShellRun run =
      run_headless(dir, "polls 2\nkey 5\npolls 2\nkey 2\npolls 1\nshot instructions.pgm\n", "", {"COMSPEC=" + dir.file("failing.sh")});
  EXPECT_EQ(run.status, 0) << run.output;
  // The menu went on: "2" opened the instructions.
  EXPECT_TRUE(read_pgm(dir.file("instructions.pgm")).cell_lit(1, 2, 14));
}

}  // namespace
}  // namespace wumple
