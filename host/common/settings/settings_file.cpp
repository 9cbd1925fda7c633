// Reading and replacing the settings file.
#include "host/common/settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace wumple {

namespace {

std::string reason(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "permission denied";
    case EISDIR:
      return "a folder, not a file";
    default:
      return std::strerror(error);
  }
}

// Closes the descriptor on each way out of read_settings_file, early returns included.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// The carriage return counts as blank, so an empty line with a CRLF ending passes.
bool blank_or_comment(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

// The first blank, comment or named line settles the matter, so the fault needs every line to
// fail: "=5" and "hello" together are refused, while "volume=" passes, since values are not looked
// at. Empty text has no line to fail and gives no fault.
std::string settings_text_fault(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return "it holds bytes that are not text";
  bool any_line = false;
  for (std::size_t at = 0; at < text.size();) {
    // A last line without a newline ends at the text's end; `at` then goes one past the size,
    // which ends the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (blank_or_comment(line)) return "";
    // A setting has a name before its "=".
    const std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && line.substr(0, eq).find_first_not_of(" \t") != std::string_view::npos)
      return "";
    any_line = true;
  }
  return any_line ? "not one of its lines is a setting, a comment or blank" : "";
}

SettingsFileText read_settings_file(const std::string& path) {
  SettingsFileText f;
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the file type
  // check below can turn it away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Only a file that is not there stays `missing`; other failures mean something may be there
    // that must not be overwritten.
    if (errno == ENOENT) return f;
    f.state = SettingsFileText::unusable;
    f.why = reason(errno);
    return f;
  }
  const FdCloser closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    f.state = SettingsFileText::unusable;
    f.why = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a plain file";
    return f;
  }
  char buffer[1 << 14];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      f.state = SettingsFileText::unusable;
      f.why = reason(errno);
      // Drops what was read before the error, so that half a file is never taken for the whole.
      f.text.clear();
      return f;
    }
    if (n == 0) break;
    f.text.append(buffer, static_cast<std::size_t>(n));
  }
  f.why = settings_text_fault(f.text);
  f.state = f.why.empty() ? SettingsFileText::read : SettingsFileText::unusable;
  return f;
}

std::string replace_settings_file(const std::string& path, const std::string& text) {
  std::error_code ec;
  // A failure here shows up at mkstemp, which cannot make a file in a folder that does not exist.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // Beside the file, so that the rename is one step on one file system;
  // named for this process and made new, so that no other game has it.
  std::string temporary = path + ".new-" + std::to_string(::getpid()) + "-XXXXXX";
  // mkstemp writes the chosen name into `temporary`, which the rename and unlink below rely on.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return "cannot make a file beside it: " + reason(errno);
  std::string fault;
  // A write may take only part of the text, so `done` counts the bytes accepted and the rest is
  // offered again.
  for (std::size_t done = 0; done < text.size() && fault.empty();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fault = reason(errno);
    else done += static_cast<std::size_t>(n);
  }
  // The new file keeps the old one's permissions, as an edit would.
  struct stat old {};
  if (fault.empty() && ::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  if (fault.empty() && ::fsync(fd) != 0) fault = reason(errno);
  // Closes even after a fault, but keeps the first fault as the one reported.
  if (::close(fd) != 0 && fault.empty()) fault = reason(errno);
  if (fault.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) fault = reason(errno);
  if (!fault.empty()) ::unlink(temporary.c_str());
  return fault;
}

}  // namespace wumple
