// wumple-level: the level makers' tools on the real game code. `check`
// says whether the game reads a level file as meant, `render` draws a
// level's board as the first frame of play shows it, `solve` finds the
// shortest (or the forgiving) way to the pellet and writes it as a
// wumple-headless script, `forgiveness` measures how forgiving each level's
// forgiving route is to a person's timing.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "levelkit/campaign.h"
#include "levelkit/forgiveness.h"
#include "levelkit/forgiveness_report.h"
#include "levelkit/level_tools.h"
#include "levelkit/solver.h"
#include "level/level.h"
#include "host/capture/screen_image.h"
#include "host/common/settings/assists.h"

using namespace wumple;

namespace {

// Turns a command line into one of four level tools and an exit status. The main function takes
// the first word as the command, parses all the rest into one Options whatever the command is, and
// hands that on. Render, solve and forgiveness enter the level folder through InDirectory before
// they touch a level, so the first two settle the full name of their output file before that step.
// Pictures and scripts go to the named file, reports to stdout, timings and error messages to
// stderr, which keeps a script printed by solve fit for a pipe.
constexpr const char* kUsage =
    "usage: wumple-level check FILE...\n"
    "       wumple-level render --level N [--dir DIR] [--as-played] [--palette P] OUT.png\n"
    "       wumple-level solve --level N [--dir DIR] [--free | --forgiving] [--out FILE]\n"
    "       wumple-level forgiveness [--level N] [--dir DIR] [--trials T] [--seed S] [--jobs J]\n"
    "                                [--speed PERCENT]\n"
    "       wumple-level --version\n"
    "\n"
    "For level makers, from the source folder, with the tools of your build folder:\n"
    "  wumple-level check data/*.iso data/l1.txt                # every file read as meant?\n"
    "  wumple-level render --level 3 --dir data level3.png       # the board of level index 3\n"
    "  wumple-level solve --level 3 --dir data --out level3.txt  # no way: exit 1\n"
    "  wumple-headless --dir data --final-shot after.png level3.txt  # after.png: level 4 begun\n"
    "  wumple-level solve --level 15 --dir data --out tests/campaign_demo.txt  # the demo, anew\n"
    "  wumple-level solve --level 15 --dir data --forgiving --out tests/campaign_forgiving.txt\n"
    "  wumple-level forgiveness --dir data                      # every level's figures\n"
    "\n"
    "  check FILE    whether the game reads the level file as meant: items that are not\n"
    "                tile codes, a missing end marker, line feeds without carriage returns,\n"
    "                text after the end marker; and the board's size. Exit 0 when all is well.\n"
    "  render        the board of level index N (0 to 15) as the first frame of play shows\n"
    "                it, without the stars, as a PNG; the boards before it are built first, for\n"
    "                their checker shades. The band of levels 13 to 15 is shown as a fresh\n"
    "                phase paints it; --as-played instead plays the earlier levels by their\n"
    "                solved routes, so that the band stands as it does in a real run.\n"
    "  --palette P   the picture in the colours a player sees with the palette P: classic\n"
    "                (the game's own, the default), protan, deutan or tritan.\n"
    "  solve         the shortest way to the pellet of level index N, at 30 frames a second,\n"
    "                as a wumple-headless script from the title: levels 0 to N-1 by their own\n"
    "                routes, then level N. A key at most every third frame (as a person\n"
    "                plays) unless --free. Prints \"no way\" and exits 1 when there is none.\n"
    "                The levels, routes and frames go to stderr and into the script's comments,\n"
    "                with whether a route leaves the screen. The clock's cells (pixel rows\n"
    "                16-23, columns 232-295) count as deadly: their pixels change every second.\n"
    "  --forgiving   instead of the shortest route, the forgiving one: among the person-paced\n"
    "                routes, the one whose keys lie deepest inside their timing windows (at\n"
    "                least 6 frames from each edge the board closes, where it can), each key in\n"
    "                the middle of its window; the shortest of those.\n"
    "  forgiveness   for level N (every level without --level), its forgiving route with the\n"
    "                earlier levels played by theirs: the frames and keys, each key's window\n"
    "                for a player who watches the screen (the frames at which pressing it still\n"
    "                leads to the pellet, the rest of the way planned anew), the tightest\n"
    "                window and where it is, and how often the route reaches the pellet when\n"
    "                every key is moved at random by up to 1, 2 and 3 frames (T trials each,\n"
    "                default 400, from seed S, default 1: the same figures on every run).\n"
    "                Moved keys keep their order; keys moved onto one frame are read one a\n"
    "                frame, as the keyboard buffer hands them over. J threads (default 4).\n"
    "  --speed P     the game played at P per cent (50 to 100 in steps of 10): the same\n"
    "                frames, and each window and move also in the real milliseconds a\n"
    "                player meets at that speed (a frame lasts 33.3 ms at 100, 66.7 at 50).\n"
    "  --dir DIR     the folder of the level files (default: the current one)\n";

// Returns the status as well as printing, so that a caller can refuse a command line with a plain
// return usage(). The 2 is shared with folders that cannot be entered and output that cannot be
// written.
int usage() {
  std::cerr << kUsage;
  return 2;
}

// Output files are named from where the tool was started.
std::string from_start(const std::string& path) {
  // An empty path must stay empty: run_solve takes it to mean that the script goes to stdout.
  if (path.empty() || path[0] == '/') return path;
  char buffer[4096];
  // When the current directory cannot be had, or does not fit the buffer, the path comes back as
  // it was given.
  if (!getcwd(buffer, sizeof buffer)) return path;
  return std::string(buffer) + "/" + path;
}

// One set of options for all commands. The parser does not check whether an option suits the
// command; main and the run_ functions refuse some combinations, and the other options a command
// does not read have no effect.
struct Options {
  // -1 stands for no --level given: render and solve refuse it, forgiveness takes it as all levels
  // from 0 to 15, and check accepts nothing else.
  int level = -1;
  std::string dir;
  bool as_played = false;
  bool free_pace = false;
  bool forgiving = false;
  // The defaults of trials, seed and jobs are also written out in kUsage, so a change here needs
  // one there.
  int trials = 400;
  unsigned long long seed = 1;
  int jobs = 4;
  int speed = 100;
  ColourPalette palette = ColourPalette::classic;
  std::string out;
  // The arguments that are not options, in the order typed: the files for check, or the one
  // picture for render. Solve and forgiveness refuse any.
  std::vector<std::string> words;
};

// Takes a whole decimal number from 0 to 15 and leaves level untouched on failure.
bool parse_level(const std::string& text, int& level) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // Both text tests are needed. For "3x" strtol stops at the x, so *end is not the terminator; for
  // "" it stops at once on the terminator and returns 0, which would pass as level 0. A number too
  // big for a long comes back as the largest or smallest long and fails the range test.
  if (text.empty() || *end != '\0' || v < 0 || v > 15) return false;
  level = static_cast<int>(v);
  return true;
}

// Reads from argv[first] on and stops at the first argument it cannot take, leaving o partly
// filled, so o is of use only after true. An option given twice keeps its last value.
bool parse_options(int argc, char** argv, int first, Options& o) {
  for (int i = first; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--level") {
      // The count is tested before ++i, so a --level at the very end is refused without reading
      // past the arguments.
      if (i + 1 >= argc || !parse_level(argv[++i], o.level)) return false;
    } else if (a == "--dir") {
      if (i + 1 >= argc) return false;
      o.dir = argv[++i];
    } else if (a == "--out") {
      if (i + 1 >= argc) return false;
      o.out = argv[++i];
    } else if (a == "--as-played") {
      o.as_played = true;
    } else if (a == "--free") {
      o.free_pace = true;
    } else if (a == "--forgiving") {
      o.forgiving = true;
    } else if (a == "--palette") {
      if (i + 1 >= argc) return false;
      const std::optional<ColourPalette> p = parse_palette(argv[++i]);
      if (!p) return false;
      o.palette = *p;
    } else if (a == "--speed") {
      if (i + 1 >= argc) return false;
      const std::optional<int> speed = parse_speed(argv[++i]);
      if (!speed) return false;
      o.speed = *speed;
    } else if (a == "--trials" || a == "--seed" || a == "--jobs") {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      const std::string v = argv[++i];
      const unsigned long long n = std::strtoull(v.c_str(), &end, 10);
      // strtoull accepts a minus sign and wraps the value round: "-1" would become the largest
      // unsigned number and pass as a seed, which has no range test of its own.
      if (v.empty() || *end != '\0' || v[0] == '-') return false;
      if (a == "--seed") {
        o.seed = n;
      } else {
        // Zero is refused, and both upper limits fit an int, so the cast below loses nothing.
        if (n < 1 || n > (a == "--jobs" ? 256u : 100000u)) return false;
        (a == "--trials" ? o.trials : o.jobs) = static_cast<int>(n);
      }
    } else if (!a.empty() && a[0] == '-') {
      // A mistyped option ends here instead of being taken for a file name.
      return false;
    } else {
      o.words.push_back(a);
    }
  }
  return true;
}

int run_check(const std::vector<std::string>& files) {
  int status = 0;
  for (const std::string& f : files) {
    const CheckReport report = check_level_file(f);
    std::cout << format_check_report(report, f);
    // The status keeps the worst result whatever the order of the files: 2 for an unreadable one,
    // 1 for one with faults. A faulty file after an unreadable one leaves 2 standing, and an
    // unreadable one after a faulty one raises 1 to 2. Every file still gets its report.
    if (!report.readable) status = 2;
    else if (!report.ok() && status == 0) status = 1;
  }
  return status;
}

int run_render(const Options& o) {
  if (o.level < 0 || o.words.size() != 1) return usage();
  // Must come before InDirectory: a relative name would otherwise be taken from the level folder.
  const std::string out = from_start(o.words[0]);
  InDirectory here(o.dir);
  if (!here.ok) {
    std::cerr << "wumple-level: cannot enter " << o.dir << "\n";
    return 2;
  }
  HeadlessHost host;
  Machine m;
  GameState g;
  // An empty string means the frame was drawn; otherwise it holds the message to show.
  const std::string error = draw_first_frame(m, g, host, o.level, o.as_played);
  if (!error.empty()) {
    std::cerr << "wumple-level: " << error << "\n";
    return 1;
  }
  // The picture in the palette's colours; the machine's screen is as the
  // game drew it.
  Screen shown = m.play_screen;
  const std::vector<Rgb> colours = shown_colours(shown, o.palette);
  // The palette only points into colours, so that vector must live, unchanged in size, until the
  // picture is written.
  shown.palette = colours.data();
  if (!write_screen_image(shown, out)) {
    std::cerr << "wumple-level: cannot write " << out << "\n";
    return 2;
  }
  return 0;
}

int run_solve(const Options& o, const std::string& made_by) {
  if (o.level < 0 || !o.words.empty()) return usage();
  const std::string out = from_start(o.out);
  InDirectory here(o.dir);
  if (!here.ok) {
    std::cerr << "wumple-level: cannot enter " << o.dir << "\n";
    return 2;
  }
  const auto began = std::chrono::steady_clock::now();
  CampaignPlayer player(o.free_pace ? Pace::free : Pace::person, o.forgiving ? Routes::forgiving : Routes::shortest);
  const CampaignRun run = solve_campaign(player, o.level);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // Printed before the run is judged, so a failed search still shows how far it came and what it
  // cost.
  for (const LevelRun& lr : run.levels) {
    const Route& r = lr.route;
    std::fprintf(stderr, "level %2d (%s): ", lr.level, lr.file.c_str());
    if (r.found)
      std::fprintf(stderr, "pellet in frame %d, %d keys, %s; %lld states, %lld frames tried\n", r.frames, key_count(r),
                   r.off_screen_frames.empty() ? "stays on the screen" : "leaves the screen", r.states, r.frames_played);
    else
      std::fprintf(stderr, "no way; %lld states, %lld frames tried\n", r.states, r.frames_played);
  }
  std::fprintf(stderr, "%.2f s\n", seconds);
  // Returns before the output file is opened, so a script already there survives a failed search.
  if (!run.complete) {
    std::cerr << "wumple-level: " << run.failure << "\n";
    std::cout << "no way\n";
    return 1;
  }
  const std::string script = campaign_script(run, made_by);
  if (out.empty()) {
    std::cout << script;
  } else {
    std::ofstream f(out, std::ios::binary);
    // One test covers both a file that did not open and a failed write, since inserting into a
    // stream that failed to open fails too.
    if (!(f << script)) {
      std::cerr << "wumple-level: cannot write " << out << "\n";
      return 2;
    }
  }
  return 0;
}

int run_forgiveness(const Options& o) {
  if (!o.words.empty() || o.free_pace || o.forgiving) return usage();
  InDirectory here(o.dir);
  if (!here.ok) {
    std::cerr << "wumple-level: cannot enter " << o.dir << "\n";
    return 2;
  }
  // With --level 3 both ends are 3; without it the range is 0 to 15.
  const int first = o.level < 0 ? 0 : o.level, last = o.level < 0 ? 15 : o.level;
  const auto began = std::chrono::steady_clock::now();
  std::string failure;
  const std::vector<LevelForgiveness> levels = measure_forgiveness(first, last, o.trials, o.seed, o.jobs, failure);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // The speed goes only to the report and the table, not to the measuring, which works in frames:
  // 6 frames read as 200 ms at 100 and as 400 ms at 50. Levels that were measured are reported
  // even when failure is set.
  for (const LevelForgiveness& lf : levels) std::cout << forgiveness_report(lf, o.speed) << "\n";
  std::cout << forgiveness_table(levels, o.speed);
  std::cout << "(" << o.trials << " trials a spread, seed " << o.seed << ")\n";
  for (const LevelForgiveness& lf : levels) std::fprintf(stderr, "level %2d: %.2f s\n", lf.level, lf.seconds);
  std::fprintf(stderr, "%.2f s with %d threads\n", seconds, o.jobs);
  if (!failure.empty()) {
    std::cerr << "wumple-level: " << failure << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  // With further arguments this does not match, and as no command below has that name, the run
  // ends in usage().
  if (command == "--version" && argc == 2) {
    std::printf("wumple-level %s\n", WUMPLE_VERSION);
    return 0;
  }
  Options o;
  if (!parse_options(argc, argv, 2, o)) return usage();
  if (command == "check") {
    // The files are read from where the tool was started, so a --dir is refused here, as is a
    // --level.
    if (o.words.empty() || o.level >= 0 || !o.dir.empty()) return usage();
    return run_check(o.words);
  }
  if (command == "render") return run_render(o);
  if (command == "forgiveness") return run_forgiveness(o);
  if (command == "solve") {
    // The command as typed, for the script's text, under a fixed program name instead of argv[0],
    // so the script does not depend on the path the tool was started by.
    std::string made_by = "wumple-level";
    for (int i = 1; i < argc; ++i) made_by += std::string(" ") + argv[i];
    return run_solve(o, made_by);
  }
  return usage();
}
