// Helpers for scenario tests: running wumple-headless (or another program)
// on a script in a scratch game directory, and reading back its screen
// shots.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace wumple {

// What a program run through the shell ended with.
struct ShellRun {
  int status = -1;     // its exit status; -1 when it did not exit
  std::string output;  // what it wrote on stdout (and stderr, where the command sends it there)
};

// Runs `command` through /bin/sh and waits for its end.
inline ShellRun run_shell(const std::string& command) {
  ShellRun run;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) run.output.append(buffer, n);
  const int raw = pclose(p);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

// Runs wumple-headless in `dir` on `script`, with extra options, and with
// environment settings "NAME=value" (or "NAME=" to unset) for the run.
inline ShellRun run_headless(const ScratchDir& dir, const std::string& script, const std::string& options = "",
                             const std::vector<std::string>& env = {}) {
  dir.write("script.txt", script);
  std::string command;
  for (const std::string& e : env) {
    const size_t eq = e.find('=');
    command += eq + 1 == e.size() ? "unset " + e.substr(0, eq) + "; " : "export " + e + "; ";
  }
  command += "cd '" + dir.path.string() + "' && '" WUMPLE_HEADLESS "' " + options + " script.txt 2>&1";
  return run_shell("sh -c \"" + command + "\"");
}

// A PGM screen shot: palette indices.
struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
  int at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    return pixels[static_cast<size_t>(y) * width + x];
  }
  // Whether the text cell (row, column from 1) of a screen of cells
  // 8 wide and `cell_height` high holds any lit pixel.
  bool cell_lit(int row, int col, int cell_height) const {
    for (int y = 0; y < cell_height; ++y)
      for (int x = 0; x < 8; ++x)
        if (at((col - 1) * 8 + x, (row - 1) * cell_height + y) > 0) return true;
    return false;
  }
};

inline Shot read_pgm(const std::string& path) {
  Shot s;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> s.width >> s.height >> maxval;
  in.get();
  if (magic != "P5") return Shot{};
  s.pixels.resize(static_cast<size_t>(s.width) * s.height);
  in.read(reinterpret_cast<char*>(s.pixels.data()), static_cast<std::streamsize>(s.pixels.size()));
  return s;
}

}  // namespace wumple
