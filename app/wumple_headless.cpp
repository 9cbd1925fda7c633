// wumple-headless: the real game on the headless host. No window, no audio
// device, a virtual clock, keys from a script; screen shots, a sound log
// and a WAV of the speaker on request.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "host/common/synth.h"
#include "host/capture/wav.h"
#include "host/capture/screen_image.h"
#include "platform/services.h"
#include "shell/game.h"

using namespace wumple;

namespace {

constexpr const char* kUsage =
    "usage: wumple-headless [--dir DIR] [--clock HH:MM:SS.hh] [--sound-log FILE] [--wav FILE]\n"
    "                       [--final-shot FILE] SCRIPT\n";

struct Options {
  std::string dir, sound_log, wav, final_shot, script;
  double clock = kNoon;
};

bool parse_clock(const std::string& text, double& seconds) {
  int h = 0, m = 0, s = 0, hundredths = 0;
  char tail = 0;
  const int n = std::sscanf(text.c_str(), "%2d:%2d:%2d.%2d%c", &h, &m, &s, &hundredths, &tail);
  if (!(n == 3 || n == 4) || h > 23 || m > 59 || s > 59 || h < 0 || m < 0 || s < 0 || hundredths < 0) return false;
  seconds = h * 3600.0 + m * 60.0 + s + hundredths / 100.0;
  return true;
}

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
      if (!value(v) || !parse_clock(v, o.clock)) return false;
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

void write_sound_log(const std::string& path, const std::vector<SpeakerEntry>& sound) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    std::cerr << "wumple-headless: cannot write " << path << '\n';
    return;
  }
  for (const SpeakerEntry& r : sound) std::fprintf(f, "%.6f %d %.6f\n", r.start, r.frequency, r.length);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse_options(argc, argv, o)) {
    std::cerr << kUsage;
    return 2;
  }
  std::vector<ScriptStep> steps;
  {
    std::ifstream in(o.script, std::ios::binary);
    if (!in) {
      std::cerr << "wumple-headless: cannot read script " << o.script << '\n';
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
      steps = parse_script(text.str());
    } catch (const ScriptError& e) {
      std::cerr << "wumple-headless: " << o.script << ": " << e.what() << '\n';
      return 2;
    }
  }
  char cwd_buffer[4096];
  const std::string cwd = getcwd(cwd_buffer, sizeof cwd_buffer) ? cwd_buffer : ".";
  // Shots named in the script are relative to where we started, too.
  for (ScriptStep& s : steps)
    if (s.kind == ScriptStep::shot) s.text = from_start(cwd, s.text);
  o.final_shot = from_start(cwd, o.final_shot);
  o.sound_log = from_start(cwd, o.sound_log);
  o.wav = from_start(cwd, o.wav);
  if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) {
    std::cerr << "wumple-headless: cannot enter " << o.dir << '\n';
    return 2;
  }

  HeadlessHost host;
  Machine m;
  init_machine(m, host, o.clock);
  GameState g;
  ScriptRunner runner(host, steps);
  int status = 0;
  try {
    runner.start(m);
    run_game(m, g);
  } catch (const QuitRequest& q) {
    status = q.status;
  } catch (const PlatformFailure& e) {
    status = 1;
    try {
      report_failure(m, e.what());
    } catch (...) {
      // The script ended while the message was being printed.
    }
  } catch (const HeadlessHost::Stuck&) {
    std::cerr << "wumple-headless: the game waits for a key that the script never gives\n";
    status = 2;
  } catch (const ScriptError& e) {
    std::cerr << "wumple-headless: " << o.script << ": " << e.what() << '\n';
    status = 2;
  }
  close_files(m);
  host.speaker_silence(host.now());

  if (!o.final_shot.empty() && !write_screen_shot(m, o.final_shot))
    std::cerr << "wumple-headless: cannot write " << o.final_shot << '\n';
  if (!o.sound_log.empty()) write_sound_log(o.sound_log, host.sound());
  if (!o.wav.empty()) {
    std::vector<std::int16_t> samples;
    render_to_samples(host.sound(), samples);
    if (!write_wav(o.wav, samples, SpeakerSynth::kRate)) std::cerr << "wumple-headless: cannot write " << o.wav << '\n';
  }
  return status;
}
