// The command interpreter on a POSIX system: the interpreter is forked and
// started with an empty input, and its output is read through a pipe while
// the host keeps its window alive.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/interpreter.h"
#include "platform/machine.h"

namespace wumple {

namespace {

// How long one look at the command's output waits before the host gets a
// turn to handle its window.
constexpr int kOutputPollMilliseconds = 20;

// Both ends of a pipe, closed when it goes out of scope.
struct Pipe {
  int read_end = -1, write_end = -1;
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read_end >= 0) ::close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
};

bool open_pipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read_end = fds[0];
  p.write_end = fds[1];
  return true;
}

using Show = std::function<void(std::string_view)>;

// Reads whatever the command has written so far. False once its output has
// ended.
bool take_output(const Show& show, int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      show(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n == 0) {
      return false;
    } else if (errno == EINTR) {
      continue;
    } else {
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
  }
}

// Waits for the command to end, showing its output and giving the host its
// turns meanwhile. Stops when the interpreter has ended; output still held
// by commands it left running in the background is not waited for.
void follow_command(Machine& m, const Show& show, pid_t child, int output) {
  bool output_open = true;
  for (;;) {
    pollfd p{output, POLLIN, 0};
    if (::poll(output_open ? &p : nullptr, output_open ? 1 : 0, kOutputPollMilliseconds) > 0) {
      output_open = take_output(show, output);
    }
    int status;
    pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) {
      if (output_open) take_output(show, output);
      return;
    }
    m.host->idle(m);
  }
}

}  // namespace

bool run_interpreter(Machine& m, const std::vector<std::string>& args, const Show& show) {
  // Everything the child needs is made before it is forked: after the fork
  // it only rewires its descriptors and starts the interpreter.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  Pipe output, exec_status;
  if (!open_pipe(output) || !open_pipe(exec_status)) throw PlatformFailure(kOutOfMemory);
  // The command reads no keys: its input is empty.
  const int no_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

  const pid_t child = ::fork();
  if (child < 0) {
    if (no_input >= 0) ::close(no_input);
    throw PlatformFailure(kOutOfMemory);
  }
  if (child == 0) {
    if (no_input >= 0) ::dup2(no_input, STDIN_FILENO);
    ::dup2(output.write_end, STDOUT_FILENO);
    ::dup2(output.write_end, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    // The interpreter could not be started: say why through the status
    // pipe, which a successful start closes unwritten.
    const int why = errno;
    [[maybe_unused]] ssize_t told = ::write(exec_status.write_end, &why, sizeof why);
    ::_exit(127);
  }

  if (no_input >= 0) ::close(no_input);
  output.close_write();
  exec_status.close_write();
  int why = 0;
  ssize_t n;
  do n = ::read(exec_status.read_end, &why, sizeof why); while (n < 0 && errno == EINTR);
  if (n > 0) {
    ::waitpid(child, nullptr, 0);
    return false;
  }

  ::fcntl(output.read_end, F_SETFL, ::fcntl(output.read_end, F_GETFL) | O_NONBLOCK);
  try {
    follow_command(m, show, child, output.read_end);
  } catch (...) {
    // The program is ending (a closed window): the command goes with it.
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    throw;
  }
  return true;
}

}  // namespace wumple
