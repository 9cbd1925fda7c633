// Tests of the settings file and the command line of the windowed game,
// without a display: lines read over the defaults, broken lines reported
// by number while the rest is used, the first-run file read back as the
// defaults, remembered values written back without losing a line or its
// line end, the file on disk left alone when it cannot be used and
// replaced whole, and the options as table cases.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/common/settings/command_line.h"
#include "host/common/settings/settings.h"
#include "host/common/settings/settings_file.h"
#include "test_support.h"

namespace wumple {
namespace {

// One row of the table: a settings text, a test of the values it gives, and the lines that must be
// reported. The check is a plain function pointer, so its lambdas cannot capture anything.
struct SettingsCase {
  const char* text;
  // What the case changes from the defaults, checked by `check`.
  bool (*check)(const Settings&);
  // Compared as a whole vector, so order and repeats count; empty means that no line may be
  // reported.
  std::vector<int> broken_lines;
};

// A refused line must leave the earlier value standing, which is why many checks of broken rows
// look for a default: after "volume = 101" the volume is still 100.
TEST(Settings, LinesAreReadOverTheDefaultsAndBrokenOnesAreReportedByNumber) {
  const SettingsCase cases[] = {
      {"", [](const Settings& s) { return !s.fullscreen && s.window_width == 960 && s.volume == 100; }, {}},
      {"fullscreen = yes\n", [](const Settings& s) { return s.fullscreen; }, {}},
      {"  FullScreen=On   # at start\r\n", [](const Settings& s) { return s.fullscreen; }, {}},
      {"window = 1280x960\n", [](const Settings& s) { return s.window_width == 1280 && s.window_height == 960; }, {}},
      {"window = 12x9\n", [](const Settings& s) { return s.window_width == 960; }, {1}},
      // The smallest window is 160 by 120.
      {"window = 160x120\n", [](const Settings& s) { return s.window_width == 160 && s.window_height == 120; }, {}},
      {"window = 159x120\nwindow = 160x119\n", [](const Settings& s) { return s.window_width == 960; }, {1, 2}},
      {"scaling = whole\nscaling = smooth\n", [](const Settings& s) { return s.scaling == Scaling::smooth; }, {}},
      {"scaling = blurry\n", [](const Settings& s) { return s.scaling == Scaling::sharp; }, {1}},
      {"volume = 35\nmute = yes\n", [](const Settings& s) { return s.volume == 35 && s.mute; }, {}},
      {"volume = 101\nvolume = -1\nvolume = loud\n", [](const Settings& s) { return s.volume == 100; }, {1, 2, 3}},
      {"pause-on-focus-loss = no\n", [](const Settings& s) { return !s.pause_on_focus_loss; }, {}},
      // The assists: speed in steps of ten from 50, a palette, the repeat.
      {"speed = 70\npalette = Deutan\n",
       [](const Settings& s) { return s.assists.speed == 70 && s.assists.palette == ColourPalette::deutan; }, {}},
      {"speed = 75\nspeed = 40\nspeed = 110\npalette = red\n",
       [](const Settings& s) { return s.assists.speed == 100 && s.assists.palette == ColourPalette::classic; },
       {1, 2, 3, 4}},
      {"key-repeat-delay = 800\nkey-repeat-rate = 5.5\none-press-one-step = yes\n",
       [](const Settings& s) {
         return s.assists.repeat_delay_ms == 800 && s.assists.repeat_rate == 5.5 && s.assists.one_press_one_step;
       },
       {}},
      {"key-repeat-delay = 20\nkey-repeat-rate = 0\none-press-one-step = maybe\n",
       [](const Settings& s) { return s.assists.repeat_delay_ms == 500 && s.assists.repeat_rate == 10.9; }, {1, 2, 3}},
      // The rest of a file is used around its broken lines.
      {"# mine\n\nvolume 20\nmute = yes\ncolour = red\n= 3\nfullscreen = maybe\nvolume = 20\n",
       [](const Settings& s) { return s.mute && s.volume == 20 && !s.fullscreen; }, {3, 5, 6, 7}},
      // Bindings are kept for the bindings to read, with their lines.
      {"key Up = q\npad  south = space\nkey F5 =\n",
       [](const Settings& s) {
         return s.bindings.size() == 2 && s.bindings[0].line == 1 && s.bindings[0].device == "key" &&
                s.bindings[0].input == "Up" && s.bindings[0].action == "q" && s.bindings[1].device == "pad" &&
                s.bindings[1].input == "south" && s.bindings[1].action == "space";
       },
       {3}},
      // A "#" in a value is a comment only after a blank.
      {"window = 800x600#small\n", [](const Settings& s) { return s.window_width == 960; }, {1}},
  };
  for (const SettingsCase& c : cases) {
    // A new list for each row, so that reports of one text cannot be counted against the next.
    std::vector<SettingsProblem> problems;
    const Settings s = read_settings(c.text, problems);
    EXPECT_TRUE(c.check(s)) << c.text;
    std::vector<int> lines;
    for (const SettingsProblem& p : problems) {
      lines.push_back(p.line);
      EXPECT_FALSE(p.message.empty());
    }
    EXPECT_EQ(lines, c.broken_lines) << c.text;
  }
}

// A round trip: the generated text goes through the same reader as a player's file and must give
// what a default Settings holds.
TEST(Settings, TheFirstRunFileReadsBackAsTheDefaultsAndSaysWhatEachLineDoes) {
  const std::string text = default_settings_text("# the bindings\nkey Up = q\n");
  std::vector<SettingsProblem> problems;
  const Settings s = read_settings(text, problems);
  // The comparisons below could not catch a refused line, since a refused line leaves the default
  // in place. Only the empty problem list shows that each line was understood.
  EXPECT_TRUE(problems.empty());
  const Settings d;
  EXPECT_EQ(s.fullscreen, d.fullscreen);
  EXPECT_EQ(s.window_width, d.window_width);
  EXPECT_EQ(s.window_height, d.window_height);
  EXPECT_EQ(s.scaling, d.scaling);
  EXPECT_EQ(s.volume, d.volume);
  EXPECT_EQ(s.mute, d.mute);
  EXPECT_EQ(s.pause_on_focus_loss, d.pause_on_focus_loss);
  EXPECT_EQ(s.assists.speed, d.assists.speed);
  EXPECT_EQ(s.assists.palette, d.assists.palette);
  EXPECT_EQ(s.assists.repeat_delay_ms, d.assists.repeat_delay_ms);
  EXPECT_EQ(s.assists.repeat_rate, d.assists.repeat_rate);
  EXPECT_EQ(s.assists.one_press_one_step, d.assists.one_press_one_step);
  // The bindings text handed in above ends up in the file: its comment adds nothing and "key Up =
  // q" comes back as the one binding.
  ASSERT_EQ(s.bindings.size(), 1u);
  for (const char* name : {"fullscreen =", "window =", "scaling =", "volume =", "mute =", "pause-on-focus-loss =",
                           "speed =", "palette =", "key-repeat-delay =", "key-repeat-rate =", "one-press-one-step ="}) {
    const std::size_t at = text.find(name);
    // Stops here when the name is missing, because the position is used for arithmetic next.
    ASSERT_NE(at, std::string::npos) << name;
    // The line before each setting is its comment.
    const std::size_t line_start = text.rfind('\n', at - 2) + 1;
    // With the name at the start of its line, at - 1 is the line break before it, so the search
    // from at - 2 finds the break before the previous line. In "#a\nmute =" at is 3, no earlier
    // break exists, and npos + 1 wraps to 0, the "#".
    EXPECT_EQ(text[line_start], '#') << name;
  }
}

TEST(Settings, RememberedValuesAreWrittenBackInPlaceAndNothingElseIsLost) {
  // Has two window lines on purpose. The last one counts when the file is read, so that is the one
  // a rewrite has to change.
  const std::string before =
      "# my settings\n"
      "volume = 40   # quiet at night\n"
      "colour = red\n"
      "window = 800x600\n"
      "window=1024x768\n"
      "key Up = q\n";
  Settings s;
  s.volume = 70;
  s.window_width = 1200;
  s.window_height = 900;
  s.mute = true;
  s.fullscreen = false;
  // Only the remembered values are written: the expected text gains no line for scaling, speed or
  // palette.
  const std::string after = update_settings_text(before, remembered_values(s));
  // A changed line keeps its text up to the "=", then gets one blank, the value and its old
  // comment after one blank; so "window=1024x768" becomes "window= 1200x900". Settings that had no
  // line, here fullscreen and mute, are added at the end.
  EXPECT_EQ(after,
            "# my settings\n"
            "volume = 70 # quiet at night\n"
            "colour = red\n"
            "window = 800x600\n"
            "window= 1200x900\n"
            "key Up = q\n"
            "fullscreen = no\n"
            "mute = yes\n");
  std::vector<SettingsProblem> problems;
  // Reading the result back shows that the rewritten window line wins over the untouched 800x600
  // above it.
  const Settings again = read_settings(after, problems);
  EXPECT_EQ(again.volume, 70);
  EXPECT_EQ(again.window_width, 1200);
  EXPECT_TRUE(again.mute);
  ASSERT_EQ(problems.size(), 1u);  // the player's own broken line, still there
  EXPECT_EQ(problems[0].line, 3);
}

TEST(Settings, ARewriteKeepsEachLinesOwnLineEnd) {
  // No row has a mute line, so each row tests an added line, and those with a volume line test a
  // replaced one as well.
  const std::vector<std::pair<std::string, std::string>> values = {{"volume", "70"}, {"mute", "yes"}};
  struct Case {
    const char* before;
    const char* after;
  };
  // An added line does not simply copy the line above it: in the second row the last line ends in
  // "\r\n", yet mute gets "\n", as the first line has. A last line without an end is given one
  // before anything is added, and a text with no line end at all gets "\n".
  const Case cases[] = {
      {"# mine\r\nvolume = 40\r\n", "# mine\r\nvolume = 70\r\nmute = yes\r\n"},
      {"volume = 40\n# mine\r\n", "volume = 70\n# mine\r\nmute = yes\n"},
      {"# mine\r\nvolume = 40", "# mine\r\nvolume = 70\r\nmute = yes\r\n"},
      {"volume = 40", "volume = 70\nmute = yes\n"},
      {"", "volume = 70\nmute = yes\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(update_settings_text(c.before, values), c.after) << c.before;
  // The message of a window too small names the smallest.
  std::vector<SettingsProblem> problems;
  // The settings returned are not needed here, only the report.
  read_settings("window = 100x100\n", problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].message.find("at least 160x120"), std::string::npos) << problems[0].message;
}

TEST(SettingsFile, WhatCannotBeUsedIsLeftAsItIs) {
  ScratchDir dir;
  // One good line is enough for a file to be usable; the broken "loud" line is a matter for the
  // reader of settings, not of files.
  dir.write("good.conf", "# mine\r\nvolume = 40\r\nvolume = loud\r\n");
  // The length is given because a string built from the bare literal would stop at the zero byte.
  // The 16 are 12 characters of the volume line, three control bytes and the literal's own closing
  // zero.
  dir.write("binary.conf", std::string("volume = 40\n\0\x01\x02", 16));
  // Holds no zero byte and no "=", so it is turned down for having no setting in it.
  dir.write("garbage.conf", "\x89PNG\r\n\x1a\nIHDR\n");
  std::filesystem::create_directories(dir.path / "folder.conf");
  struct Case {
    // The why is looked for as a part of the reason given. An empty one is found in any string, so
    // for those rows only the state is really tested.
    const char* name;
    SettingsFileText::State state;
    const char* why;
  };
  const Case cases[] = {
      {"good.conf", SettingsFileText::read, ""},
      {"missing.conf", SettingsFileText::missing, ""},
      {"binary.conf", SettingsFileText::unusable, "bytes that are not text"},
      {"garbage.conf", SettingsFileText::unusable, "not one of its lines is a setting"},
      {"folder.conf", SettingsFileText::unusable, "a folder, not a file"},
  };
  for (const Case& c : cases) {
    const SettingsFileText f = read_settings_file(dir.file(c.name));
    EXPECT_EQ(f.state, c.state) << c.name;
    EXPECT_NE(f.why.find(c.why), std::string::npos) << c.name << ": " << f.why;
  }
  // The text comes back byte for byte, with "\r\n" and the broken line kept, which a rewrite that
  // loses nothing depends on.
  EXPECT_EQ(read_settings_file(dir.file("good.conf")).text, "# mine\r\nvolume = 40\r\nvolume = loud\r\n");
  if (geteuid() != 0) {  // permissions mean nothing to the superuser
    // Has to come after the checks above, since good.conf cannot be read from here on.
    chmod(dir.file("good.conf").c_str(), 0);
    const SettingsFileText f = read_settings_file(dir.file("good.conf"));
    EXPECT_EQ(f.state, SettingsFileText::unusable);
    EXPECT_EQ(f.why, "permission denied");
  }
}

TEST(SettingsFile, IsReplacedWholeEvenWhenTwoGamesWriteAtOnce) {
  ScratchDir dir;
  const std::string path = dir.file("config/wumple/settings.conf");
  // An empty string means success. The test has not made config/wumple, so the call must create
  // the folders too.
  ASSERT_EQ(replace_settings_file(path, "volume = 1\n"), "");
  // Set before the writers start, so the mode found at the end shows that replacing the file
  // carried it over.
  chmod(path.c_str(), 0640);
  // Two writers at once, each of its own long text, over and over: the file
  // is always one of them whole, and nothing is left beside it.
  const std::string texts[2] = {std::string(200000, '#') + "\nvolume = 10\n", std::string(300000, ' ') + "\nmute = yes\n"};
  // Both threads write these flags, hence atomics; the expectations wait until the threads have
  // ended.
  std::atomic<int> faults{0};
  std::atomic<bool> torn{false};
  auto writer = [&](int which) {
    for (int i = 0; i < 40; ++i) {
      if (!replace_settings_file(path, texts[which]).empty()) ++faults;
      const std::string now = file_bytes(path);
      // Either text is right, as the other thread may have replaced the file since this one wrote.
      // Anything else, such as a shorter or mixed text, is a torn file.
      if (now != texts[0] && now != texts[1]) torn = true;
    }
  };
  std::thread a(writer, 0), b(writer, 1);
  a.join();
  b.join();
  EXPECT_EQ(faults, 0);
  EXPECT_FALSE(torn);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path / "config/wumple")) names.push_back(e.path().filename());
  // A temporary file left by either writer would show up as a second name.
  EXPECT_EQ(names, std::vector<std::string>{"settings.conf"});
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode holds beside the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A folder that cannot be made is said.
  dir.write("plain", "");
  // "plain" is a file, so no folder of that name can be made, and the call must answer with a
  // reason.
  EXPECT_NE(replace_settings_file(dir.file("plain/settings.conf"), "x\n"), "");
}

// The first argument counts only as an absolute path: null, empty or relative, it gives way to
// .config under the home folder. With neither there is no path, told by an empty string.
TEST(Settings, TheFileLivesInTheConfigurationFolder) {
  EXPECT_EQ(settings_path("/x/config", "/home/me"), "/x/config/wumple/settings.conf");
  EXPECT_EQ(settings_path(nullptr, "/home/me"), "/home/me/.config/wumple/settings.conf");
  EXPECT_EQ(settings_path("", "/home/me"), "/home/me/.config/wumple/settings.conf");
  EXPECT_EQ(settings_path("relative", "/home/me"), "/home/me/.config/wumple/settings.conf");
  EXPECT_EQ(settings_path(nullptr, nullptr), "");
}

struct CommandLineCase {
  std::vector<std::string> args;
  // True when the arguments must be read without an error.
  bool ok;
  // Null in the refused rows, where only the error is tested.
  bool (*check)(const CommandLine&);
};

// Between --fullscreen and --window the later one decides, so both orders are tried. The refused
// speeds each break one rule: 45 is below 50, 65 is not a step of ten, 120 is above 100.
TEST(CommandLine, EachOptionAsksForItsOwnThing) {
  const CommandLineCase cases[] = {
      {{}, true, [](const CommandLine& c) { return !c.help && !c.version && !c.fullscreen && !c.data; }},
      {{"--help"}, true, [](const CommandLine& c) { return c.help; }},
      {{"-h"}, true, [](const CommandLine& c) { return c.help; }},
      {{"--version"}, true, [](const CommandLine& c) { return c.version; }},
      {{"--fullscreen"}, true, [](const CommandLine& c) { return c.fullscreen == true; }},
      {{"--window", "800x600"}, true,
       [](const CommandLine& c) { return c.window == std::pair{800, 600} && c.fullscreen == false; }},
      {{"--window=1024x768"}, true, [](const CommandLine& c) { return c.window == std::pair{1024, 768}; }},
      {{"--fullscreen", "--window", "800x600"}, true, [](const CommandLine& c) { return c.fullscreen == false; }},
      {{"--window", "800x600", "--fullscreen"}, true, [](const CommandLine& c) { return c.fullscreen == true; }},
      {{"--volume", "0"}, true, [](const CommandLine& c) { return c.volume == 0; }},
      {{"--volume=100", "--mute"}, true, [](const CommandLine& c) { return c.volume == 100 && c.mute; }},
      {{"--data", "/tmp/levels"}, true, [](const CommandLine& c) { return c.data == "/tmp/levels"; }},
      {{"--speed", "60"}, true, [](const CommandLine& c) { return c.speed == 60; }},
      {{"--speed=50%"}, true, [](const CommandLine& c) { return c.speed == 50; }},
      {{"--speed", "45"}, false, nullptr},
      {{"--speed", "65"}, false, nullptr},
      {{"--speed", "120"}, false, nullptr},
      {{"--window", "big"}, false, nullptr},
      {{"--window"}, false, nullptr},
      {{"--volume", "200"}, false, nullptr},
      {{"--volume", "5x"}, false, nullptr},
      {{"--data"}, false, nullptr},
      {{"--data="}, false, nullptr},
      {{"--mute=yes"}, false, nullptr},
      {{"--loud"}, false, nullptr},
      {{"-x"}, false, nullptr},
      {{"level5"}, false, nullptr},
  };
  for (const CommandLineCase& c : cases) {
    // Joined only to name the row in a failure message.
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    // The arguments come without the program's name; the empty list is a plain start.
    const CommandLine line = read_command_line(c.args);
    EXPECT_EQ(line.error.empty(), c.ok) << joined << ": " << line.error;
    if (c.check) {
      EXPECT_TRUE(c.check(line)) << joined;
    }
  }
}

TEST(CommandLine, TheHelpNamesEveryOption) {
  const std::string help = help_text("wumple");
  // Searching backwards from position 0 can match only at the very start, so 0 means that the help
  // opens with the usage line.
  EXPECT_EQ(help.rfind(usage_line("wumple"), 0), 0u);
  for (const char* option : {"--help", "--version", "--fullscreen", "--window", "--volume", "--mute", "--speed", "--data"}) {
    EXPECT_NE(usage_line("wumple").find(option), std::string::npos) << option;
    // The usage line at the top of the help already holds the bare name, so the two blanks in
    // front are there to find the option's own entry further down.
    EXPECT_NE(help.find(std::string("  ") + option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace wumple
