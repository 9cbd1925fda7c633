// wumple-headless: the real game on the headless host. No window, no audio
// device, a virtual clock, keys from a script; screen shots, a sound log
// and a WAV of the speaker on request.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "host/common/sound/synth.h"
#include "host/capture/wav.h"
#include "host/capture/screen_image.h"
#include "platform/services.h"
#include "shell/game.h"

using namespace wumple;

namespace {

constexpr const char* kUsage =
    "usage: wumple-headless [--dir DIR] [--clock HH:MM:SS.hh] [--sound-log FILE] [--wav FILE]\n"
    "                       [--final-shot FILE] SCRIPT\n"
    "       wumple-headless --version\n";

// The exit status of a run whose shot, sound log or WAV could not be
// written.
constexpr int kUnwritten = 3;

struct Options {
  std::string dir, sound_log, wav, final_shot, script;
  double clock = kNoon;
  bool clock_given = false;
};

bool parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--dir") {
      if (!value(o.dir)) return false;
    } else if (a == "--clock") {
      if (!value(v) || !parse_time_of_day(v, o.clock)) return false;
      o.clock_given = true;
    } else if (a == "--sound-log") {
      if (!value(o.sound_log)) return false;
    } else if (a == "--wav") {
      if (!value(o.wav)) return false;
    } else if (a == "--final-shot") {
      if (!value(o.final_shot)) return false;
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else if (o.script.empty()) {
      o.script = a;
    } else {
      return false;
    }
  }
  return !o.script.empty();
}

// Output files are named from where the program was started, before it
// moves to the game's directory.
std::string from_start(const std::string& cwd, const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  return cwd + "/" + path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("wumple-headless %s\n", WUMPLE_VERSION);
    return 0;
  }
  Options o;
  if (!parse_options(argc, argv, o)) {
    std::cerr << kUsage;
    return 2;
  }
  Script script;
  try {
    script = read_script(read_script_file(o.script, PathFrom::player));
  } catch (const ScriptError& e) {
    std::cerr << "wumple-headless: " << o.script << ": " << e.what() << '\n';
    return 2;
  }
  char cwd_buffer[4096];
  const std::string cwd = getcwd(cwd_buffer, sizeof cwd_buffer) ? cwd_buffer : ".";
  // Shots named in the script are relative to where we started, too.
  std::vector<ScriptStep>& steps = script.steps;
  for (ScriptStep& s : steps)
    if (s.kind == ScriptStep::shot) s.text = from_start(cwd, s.text);
  const Options typed = o;
  o.final_shot = from_start(cwd, o.final_shot);
  o.sound_log = from_start(cwd, o.sound_log);
  o.wav = from_start(cwd, o.wav);
  if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) {
    std::cerr << "wumple-headless: cannot enter " << o.dir << '\n';
    return 2;
  }

  HeadlessHost host;
  Machine m;
  // A recording says when its run started; --clock, when given, says
  // otherwise.
  init_machine(m, host, script.recording && !o.clock_given ? script.start_clock : o.clock);
  GameState g;
  HeadlessScript runner(host, steps);
  const int status = run_scripted(m, runner, [&] { run_game(m, g); }, "wumple-headless", o.script);
  close_files(m);
  host.speaker_silence(host.now());

  // A file asked for that cannot be written fails the run (unless the
  // game's own status already says it failed); it is named as typed.
  bool written = true;
  auto check = [&](bool ok, const std::string& as_typed) {
    if (ok) return;
    std::cerr << "wumple-headless: cannot write " << as_typed << '\n';
    written = false;
  };
  if (!o.final_shot.empty()) check(write_screen_shot(m, o.final_shot), typed.final_shot);
  if (!o.sound_log.empty()) check(host.sound_log().write(o.sound_log), typed.sound_log);
  if (!o.wav.empty()) {
    std::vector<std::int16_t> samples;
    render_to_samples(host.sound(), samples);
    check(write_wav(o.wav, samples, SpeakerSynth::kRate), typed.wav);
  }
  if (!written && status == 0) return kUnwritten;
  return status;
}
