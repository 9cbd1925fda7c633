// The operating system's side of running an outside command: start the
// command interpreter and follow it to its end. The build chooses the
// implementation: platform/os/posix_interpreter.cpp on a desktop, or the
// host's own where there are no processes (a browser page).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wumple {

struct Machine;

// Starts `argv` (the interpreter, its switch and the line) with an empty
// input and waits for it to end. What it writes, to its output or its
// errors, goes to `show` as it arrives; the host gets its turns
// (`Host::idle`) meanwhile, and a QuitRequest from there ends the command
// with the program. Returns false when the interpreter cannot be started;
// throws PlatformFailure(kOutOfMemory) when the system has no room to
// start it.
bool run_interpreter(Machine& m, const std::vector<std::string>& argv,
                     const std::function<void(std::string_view)>& show);

}  // namespace wumple
