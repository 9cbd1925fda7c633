// Running an outside command through the command interpreter: COMSPEC with
// "/C" and the line when it is set, else the host's own shell. What the
// command prints appears on the current screen while the game waits for it.
// Starting and following the interpreter is the operating system's part
// (platform/interpreter.h), chosen by the build.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/interpreter.h"
#include "platform/machine.h"
#include "platform/screen.h"
#include "platform/services.h"

namespace wumple {

namespace {

// The longest command line the interpreter takes.
constexpr std::size_t kLongestCommandLine = 124;

// Shows what the command printed: whole lines as lines, the rest of a line
// as text, carriage returns dropped.
void show_output(Machine& m, std::string_view bytes) {
  std::string piece;
  for (char c : bytes) {
    if (c == '\r') continue;
    if (c == '\n') {
      print_line(m, piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) print_text(m, piece);
}

}  // namespace

void run_command(Machine& m, std::string_view line) {
  if (line.size() > kLongestCommandLine) throw PlatformFailure(kIllegalFunctionCall);
  silence_speaker(m);

  const char* comspec = std::getenv("COMSPEC");
  const bool own_interpreter = comspec && *comspec;
  const std::vector<std::string> argv = {own_interpreter ? comspec : "/bin/sh", own_interpreter ? "/C" : "-c",
                                         std::string(line)};
  if (!run_interpreter(m, argv, [&m](std::string_view bytes) { show_output(m, bytes); })) {
    throw PlatformFailure(kIllegalFunctionCall, argv[0]);
  }
}

}  // namespace wumple
