// The page has no command interpreter and no processes. The one outside
// program the game runs, "gof.exe", is the player leaving: as the desktop
// installation's own gof.exe does, it ends the game cleanly. Any other
// command is answered as an interpreter answers a program it cannot find.
#include <string>
#include <string_view>

#include "platform/interpreter.h"
#include "platform/machine.h"

namespace wumple {

namespace {

// The program that ends the game, in any case, with or without arguments.
bool is_leaving(std::string_view line) {
  const std::string_view program = line.substr(0, line.find(' '));
  constexpr std::string_view kLeave = "gof.exe";
  if (program.size() != kLeave.size()) return false;
  for (std::size_t i = 0; i < program.size(); ++i) {
    const char c = program[i] >= 'A' && program[i] <= 'Z' ? static_cast<char>(program[i] - 'A' + 'a') : program[i];
    if (c != kLeave[i]) return false;
  }
  return true;
}

}  // namespace

bool run_interpreter(Machine&, const std::vector<std::string>& argv,
                     const std::function<void(std::string_view)>& show) {
  std::string_view line = argv.empty() ? std::string_view{} : std::string_view(argv.back());
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  if (is_leaving(line)) throw QuitRequest{0};
  if (!line.empty()) show("Bad command or file name\n");
  return true;
}

}  // namespace wumple
