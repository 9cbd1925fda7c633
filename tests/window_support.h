// Helpers for the tests of the window: a private Xvfb display (with a window
// manager when asked), other programs run with a time limit and their output
// kept, screenshots of the display or of one window read straight from xwd,
// pictures read back through ImageMagick, and the window's present log.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"

namespace wumple {

inline bool on_path(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// What `command` printed, or nothing when it failed.
inline std::string output_of(const std::string& command) {
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  return ::pclose(p) == 0 ? out : std::string();
}

// Seconds on a clock that only goes forward, from an arbitrary origin.
inline double seconds_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Our environment with changes: "NAME=value" sets, "NAME" alone removes.
inline std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// Another program, started in `dir` (unless empty) with `env_changes`, its
// standard output into a pipe we read (or into `output_file`), its errors
// into `output_file` (or nowhere). It is killed when the object goes, if it
// has not ended by then, and it dies with us.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env_changes, const std::string& dir = "",
        const std::string& output_file = "") {
    // Everything the child needs is made before the fork.
    std::vector<std::string> env = environment_with(env_changes);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    int out[2] = {-1, -1};
    if (output_file.empty() && ::pipe2(out, O_CLOEXEC) != 0) return;
    const int file = output_file.empty() ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                                         : ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
      ::dup2(out[1] >= 0 ? out[1] : file, 1);
      ::dup2(file, 2);
      ::execvpe(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    if (out[1] >= 0) ::close(out[1]);
    if (file >= 0) ::close(file);
    stdout_ = out[0];
  }
  ~Child() {
    if (stdout_ >= 0) ::close(stdout_);
    kill_now();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && !status_; }

  // Waits up to `seconds` for the program to end, reading what it prints;
  // its wait status, or nothing if it is still running.
  std::optional<int> wait_for_exit(double seconds) {
    const double give_up = seconds_now() + seconds;
    for (;;) {
      if (stdout_ >= 0) {
        // What it prints first, to the end of its output.
        const int ms = std::clamp(static_cast<int>((give_up - seconds_now()) * 1000), 0, 10);
        pollfd p{stdout_, POLLIN, 0};
        if (::poll(&p, 1, ms) > 0) {
          char buffer[65536];
          const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
          if (n > 0) {
            output_.append(buffer, static_cast<std::size_t>(n));
          } else {
            ::close(stdout_);
            stdout_ = -1;
          }
        }
      } else if (poll_exit()) {
        return status_;
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      if (seconds_now() >= give_up) return poll_exit() ? status_ : std::nullopt;
    }
  }

  // Whether it has ended (its status is then kept).
  bool poll_exit() {
    if (status_) return true;
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = status;
    return true;
  }

  void signal(int sig) const {
    if (pid_ > 0 && !status_) ::kill(pid_, sig);
  }

  void kill_now() {
    if (pid_ <= 0 || status_) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    status_ = status;
  }

  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  std::optional<int> status_;
  std::string output_;
};

struct ToolRun {
  bool exited = false;  // ended by itself within its time
  int status = -1;      // exit status when it did
  std::string output;
};

// Runs a tool to its end, for at most `seconds`.
inline ToolRun run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env_changes,
                        double seconds = 10.0) {
  Child child(argv, env_changes);
  ToolRun run;
  const std::optional<int> status = child.wait_for_exit(seconds);
  run.output = child.output();
  if (status && WIFEXITED(*status)) {
    run.exited = true;
    run.status = WEXITSTATUS(*status);
  }
  return run;
}

struct Colour {
  int r, g, b;
  bool operator==(const Colour&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Colour& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline Colour colour_of(const Rgb& c) { return {c.r, c.g, c.b}; }

// A screenshot, or a picture read from a file: rows of red, green, blue.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  double taken = 0;  // seconds_now() when the picture had been read
  bool empty() const { return rgb.empty(); }
  Colour at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // The smallest rectangle holding every pixel that is not black.
  void lit_bounds(int& x0, int& y0, int& x1, int& y1) const {
    x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (at(x, y) == Colour{0, 0, 0}) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    }
  }
};

// The next number of a PNM header at `pos`, past blanks and comments.
inline int pnm_number(const std::string& pnm, std::size_t& pos) {
  while (pos < pnm.size() && (std::isspace(static_cast<unsigned char>(pnm[pos])) || pnm[pos] == '#')) {
    if (pnm[pos] == '#') {
      while (pos < pnm.size() && pnm[pos] != '\n') ++pos;
    } else {
      ++pos;
    }
  }
  int value = 0;
  bool any = false;
  for (; pos < pnm.size() && std::isdigit(static_cast<unsigned char>(pnm[pos])); ++pos, any = true) {
    value = value * 10 + (pnm[pos] - '0');
  }
  return any ? value : -1;
}

// A binary PPM of 8-bit colours; empty when it is not one.
inline Screenshot read_ppm(const std::string& ppm) {
  Screenshot shot;
  if (ppm.compare(0, 2, "P6") != 0) return {};
  std::size_t pos = 2;
  shot.width = pnm_number(ppm, pos);
  shot.height = pnm_number(ppm, pos);
  const int maxval = pnm_number(ppm, pos);
  if (shot.width <= 0 || shot.height <= 0 || maxval != 255) return {};
  const std::size_t size = static_cast<std::size_t>(shot.width) * shot.height * 3;
  if (ppm.size() < pos + 1 + size) return {};
  shot.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(pos + 1),
                  ppm.begin() + static_cast<std::ptrdiff_t>(pos + 1 + size));
  return shot;
}

// A picture file (PNG and the like) through ImageMagick; empty on failure.
inline Screenshot read_picture(const std::string& path) {
  return read_ppm(output_of("convert '" + path + "' -depth 8 ppm:-"));
}

// An xwd dump of a true-colour image (as Xvfb gives); empty when it is
// anything else.
inline Screenshot read_xwd(const std::string& xwd) {
  auto card = [&](std::size_t i) -> std::uint32_t {
    const auto* p = reinterpret_cast<const unsigned char*>(xwd.data()) + 4 * i;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  };
  if (xwd.size() < 100 || card(1) != 7 || card(2) != 2) return {};  // version 7, ZPixmap
  const std::uint32_t header_size = card(0), width = card(4), height = card(5), byte_order = card(7);
  const std::uint32_t bits = card(11), bytes_per_line = card(12), colours = card(19);
  const std::uint32_t masks[3] = {card(14), card(15), card(16)};
  if ((bits != 32 && bits != 24) || width == 0 || height == 0 || width > 16384 || height > 16384) return {};
  const std::size_t start = header_size + static_cast<std::size_t>(colours) * 12;
  if (xwd.size() < start + static_cast<std::size_t>(bytes_per_line) * height) return {};
  int shifts[3], widths[3];
  for (int c = 0; c < 3; ++c) {
    if (masks[c] == 0) return {};
    shifts[c] = __builtin_ctz(masks[c]);
    widths[c] = __builtin_popcount(masks[c]);
  }
  Screenshot shot;
  shot.width = static_cast<int>(width);
  shot.height = static_cast<int>(height);
  shot.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  const int bytes = static_cast<int>(bits / 8);
  const auto* data = reinterpret_cast<const unsigned char*>(xwd.data()) + start;
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<std::size_t>(y) * bytes_per_line;
    unsigned char* out = shot.rgb.data() + static_cast<std::size_t>(y) * width * 3;
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = row + static_cast<std::size_t>(x) * bytes;
      std::uint32_t v = 0;
      for (int i = 0; i < bytes; ++i) {
        v |= std::uint32_t{p[byte_order == 0 ? i : bytes - 1 - i]} << (8 * i);
      }
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t value = (v & masks[c]) >> shifts[c];
        const std::uint32_t top = (1u << widths[c]) - 1;
        *out++ = static_cast<unsigned char>(widths[c] == 8 ? value : value * 255 / top);
      }
    }
  }
  return shot;
}

// The whole of `display`, or one window of it ("0x..." or a decimal id);
// empty when it cannot be had.
inline Screenshot take_shot(const std::string& display, const std::string& window = "") {
  std::vector<std::string> argv = {"xwd", "-silent", "-display", display};
  if (window.empty()) {
    argv.push_back("-root");
  } else {
    argv.insert(argv.end(), {"-id", window});
  }
  const ToolRun run = run_tool(argv, {}, 20.0);
  if (!run.exited || run.status != 0) return {};
  Screenshot shot = read_xwd(run.output);
  shot.taken = seconds_now();
  return shot;
}

// A private X server of its own for a test or a suite, on the first free
// display number, with openbox managing its windows when asked. It ends
// with the object, or with the tests however they end.
class PrivateDisplay {
 public:
  PrivateDisplay(int width, int height, bool window_manager) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    const std::string fd = std::to_string(ready[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = ::fork();
    if (server_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, 1);
      ::dup2(devnull, 2);
      ::fcntl(ready[1], F_SETFD, 0);  // the server writes its number here
      // -noreset: the server takes connections again at once after the
      // last client has gone.
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    // Xvfb writes its display number once it takes connections.
    std::string number;
    pollfd p{ready[0], POLLIN, 0};
    char c;
    while (::poll(&p, 1, 20000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (number.empty()) {
      why_ = "Xvfb did not start";
      return;
    }
    if (window_manager) {
      manager_.emplace(std::vector<std::string>{"openbox", "--sm-disable"}, std::vector<std::string>{"DISPLAY=:" + number},
                       "", "/dev/null");
      // The manager has announced itself on the root window, then carried
      // out a request (one desktop instead of its four): it has finished
      // starting. A request made while it starts may be lost, and so may a
      // window mapped then, which would never be shown.
      const std::vector<std::string> env = {"DISPLAY=:" + number};
      const double give_up = seconds_now() + 20.0;
      while (run_tool({"wmctrl", "-m"}, env).status != 0) {
        if (seconds_now() > give_up || !manager_->running()) {
          why_ = "openbox did not start";
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      for (int tries = 0;; ++tries) {
        if (tries % 10 == 0) run_tool({"wmctrl", "-n", "1"}, env);
        if (run_tool({"xprop", "-root", "_NET_NUMBER_OF_DESKTOPS"}, env).output.find("= 1\n") != std::string::npos) {
          break;
        }
        if (seconds_now() > give_up || !manager_->running()) {
          why_ = "openbox did not finish starting";
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    name_ = ":" + number;
  }
  ~PrivateDisplay() {
    manager_.reset();
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  // ":N", or empty when the server (or its window manager) did not start;
  // then why().
  const std::string& name() const { return name_; }
  const std::string& why() const { return why_; }

 private:
  pid_t server_ = -1;
  std::optional<Child> manager_;
  std::string name_, why_;
};

// One present of the window's present log (WUMPLE_PRESENT_LOG): when, on
// the window's clock; its refresh tick; the screen shown ("text" or
// "play"); the machine's screen version; the window rows sent; the
// machine's clock then; the hash of the screen shown.
struct LoggedPresent {
  double at = 0;
  long long tick = 0;
  std::string screen;
  unsigned long long version = 0;
  int rows = 0;
  double machine = 0;
  std::string picture;
};

// A present log read back: where the window's clock 0 is on the monotonic
// clock, the refresh rate presents were last timed to, when the player
// last took over from a replay, and the presents.
struct PresentLogRead {
  double zero = 0;
  double refresh_hz = 0;
  std::optional<double> live_at;
  std::vector<LoggedPresent> presents;

  double period() const { return 1.0 / refresh_hz; }
  // The presents of the play screen from window time `from` to `to`.
  std::vector<LoggedPresent> play_between(double from, double to) const {
    std::vector<LoggedPresent> out;
    for (const LoggedPresent& p : presents)
      if (p.screen == "play" && p.at >= from && p.at <= to) out.push_back(p);
    return out;
  }
};

inline PresentLogRead read_present_log(const std::string& path) {
  PresentLogRead log;
  std::ifstream in(path);
  const auto after = [](const std::string& line, const char* start) {
    return line.rfind(start, 0) == 0 ? std::optional<double>(std::atof(line.c_str() + std::strlen(start))) : std::nullopt;
  };
  for (std::string line; std::getline(in, line);) {
    if (const auto zero = after(line, "# clock 0 at monotonic ")) {
      log.zero = *zero;
    } else if (const auto hz = after(line, "# refresh ")) {
      log.refresh_hz = *hz;
    } else if (const auto live = after(line, "# live ")) {
      log.live_at = live;
    } else if (!line.empty() && line[0] != '#') {
      std::istringstream words(line);
      LoggedPresent p;
      words >> p.at >> p.tick >> p.screen >> p.version >> p.rows >> p.machine >> p.picture;
      if (words) log.presents.push_back(p);
    }
  }
  return log;
}

}  // namespace wumple
