// Scripts and recordings as files: what a recording may hold (it is data
// that players share, not a program), which files the reader opens, and the
// exit statuses of wumple-headless when its input or its outputs fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/common/runs/script.h"
#include "scenario_support.h"
#include "test_support.h"

namespace wumple {
namespace {

// A recording of `body` with a good header and a good sum at its end.
std::string sealed(const std::string& body) {
  const std::string text = recording_header(10 * 3600) + "\n" + body;
  return text + sum_line(crc32(text)) + "\n";
}

std::string refusal(const std::string& text) {
  try {
    read_script(text);
  } catch (const ScriptError& e) {
    return e.what();
  }
  return "";
}

TEST(Recording, HoldsOnlyBoundedStepsThatWriteNothing) {
  struct Case {
    const char* what;
    std::string body;
    const char* says;  // empty: accepted
  };
  const Case cases[] = {
      {"a shot", "key 1\nshot /tmp/settings.conf\n", "line 3: a recording may not write files"},
      {"a wait of a day and more", "wait 86400.5\n", "line 2: the recording's time passes 24 hours"},
      {"waits that add up past a day", "wait 50000\nkey 1\nclock 40000\n", "line 4: the recording's time passes 24"},
      // A poll costs the game's work of a frame, and a day of play holds
      // at most 30 of them a second: a tiny file may not ask for more.
      {"a day and one poll of polls", "polls 2000000\npolls 592001\n", "line 3: the recording's time passes 24 hours"},
      {"polls and waits that add up past a day", "polls 1296000\nkey 1\nwait 43200.01\n",
       "line 4: the recording's time passes 24 hours"},
      {"a day of polls exactly", "polls 2000000\nkey 1\npolls 592000\nquit\n", ""},
      {"a withdraw far past any buffer", "withdraw 1001\n", "line 2: withdraw names a key beyond"},
      {"a day exactly, in polls, waits and a clock step",
       "wait 28800\nclock 28800\npolls 864000\nwithdraw 1000\nquit\n", ""},
  };
  for (const Case& c : cases) {
    const std::string said = refusal(sealed(c.body));
    if (*c.says == '\0') {
      EXPECT_EQ(said, "") << c.what;
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
    }
  }
  // The same steps in a plain script are the script writer's business.
  EXPECT_NO_THROW(read_script("wait 1e9\nshot x.png\npolls 999999999\nwithdraw 5000\n"));

  // A recording past its size is refused before its lines are looked at;
  // the same size of plain script is read.
  const std::string big_body(kMaxRecordingBytes, '\n');
  EXPECT_NE(refusal(sealed(big_body)).find("larger than 16 MiB"), std::string::npos);
  EXPECT_EQ(refusal(big_body + "quit\n"), "");
}

TEST(ScriptFile, OnlyAPlainFileIsReadAndAFaultIsNamedForWhatItIs) {
  ScratchDir dir;
  dir.write("script.txt", "key 1\n");
  dir.write("empty.txt", "");
  std::filesystem::create_directory(dir.path / "folder");
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("loop-b", dir.path / "loop-a");
  std::filesystem::create_symlink("loop-a", dir.path / "loop-b");
  std::filesystem::create_symlink("script.txt", dir.path / "link.txt");
  // A recording one byte past its bound, and a plain script as large.
  dir.write("huge-recording.txt", recording_header(0) + "\n" + std::string(kMaxRecordingBytes, '\n'));
  dir.write("huge-script.txt", std::string(kMaxRecordingBytes + 1, '\n') + "quit\n");

  struct Case {
    const char* name;
    PathFrom from;
    const char* says;  // empty: read
  };
  const Case cases[] = {
      {"script.txt", PathFrom::game, ""},
      {"link.txt", PathFrom::player, ""},
      {"link.txt", PathFrom::game, "a symbolic link, which the game does not follow"},
      {"missing.txt", PathFrom::player, "no such file"},
      {"empty.txt", PathFrom::player, "an empty file"},
      {"folder", PathFrom::player, "a folder, not a file"},
      {"fifo", PathFrom::player, "not a plain file"},
      {"loop-a", PathFrom::player, "a loop of symbolic links"},
      {"script.txt/x", PathFrom::player, "a part of the path is not a folder"},
      {"huge-recording.txt", PathFrom::player, "larger than 16 MiB"},
      {"huge-script.txt", PathFrom::player, ""},
  };
  for (const Case& c : cases) {
    std::string said;
    try {
      read_script_file(dir.file(c.name), c.from);
    } catch (const ScriptError& e) {
      said = e.what();
    }
    if (*c.says == '\0') {
      EXPECT_EQ(said, "") << c.name;
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
    }
  }
  std::string device;
  try {
    read_script_file("/dev/zero", PathFrom::player);
  } catch (const ScriptError& e) {
    device = e.what();
  }
  EXPECT_NE(device.find("not a plain file"), std::string::npos) << device;

  // Permissions mean nothing to the superuser.
  if (geteuid() != 0) {
    chmod(dir.file("script.txt").c_str(), 0);
    try {
      read_script_file(dir.file("script.txt"), PathFrom::player);
      ADD_FAILURE() << "an unreadable file was read";
    } catch (const ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find("permission denied"), std::string::npos) << e.what();
    }
  }
}

TEST(Headless, RefusesWhatIsNoScriptAndFailsWhenItsOutputsCannotBeWritten) {
  ScratchDir dir;
  dir.copy_data();
  std::filesystem::create_directory(dir.path / "folder");
  dir.write("empty.txt", "");
  dir.write("shooting.txt", sealed("key 1\nshot " + dir.file("overwritten.conf") + "\n"));
  dir.write("overwritten.conf", "volume = 40\n");
  struct Case {
    const char* command;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"folder", 2, "folder: a folder, not a file"},
      {"empty.txt", 2, "empty.txt: an empty file"},
      {"missing.txt", 2, "missing.txt: no such file"},
      {"shooting.txt", 2, "shooting.txt: line 3: a recording may not write files"},
      {"--final-shot /nonexistent/x.png script.txt", 3, "cannot write /nonexistent/x.png"},
      {"--wav /nonexistent/x.wav script.txt", 3, "cannot write /nonexistent/x.wav"},
      {"--sound-log /nonexistent/x.log script.txt", 3, "cannot write /nonexistent/x.log"},
      {"--final-shot /dev/full script.txt", 3, "cannot write /dev/full"},
      {"--final-shot no-folder/x.png script.txt", 3, "wumple-headless: cannot write no-folder/x.png\n"},
      {"--final-shot shot.png --wav out.wav --sound-log out.log script.txt", 0, ""},
  };
  dir.write("script.txt", "key 1\npolls 3\nquit\n");
  for (const Case& c : cases) {
    const ShellRun run = run_shell("cd '" + dir.path.string() + "' && '" WUMPLE_HEADLESS "' " + c.command + " 2>&1");
    EXPECT_EQ(run.status, c.status) << c.command << ": " << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.command << ": " << run.output;
  }
  EXPECT_EQ(dir.read("overwritten.conf"), "volume = 40\n");
  EXPECT_EQ(dir.read("shot.png").substr(1, 3), "PNG");
}

}  // namespace
}  // namespace wumple
