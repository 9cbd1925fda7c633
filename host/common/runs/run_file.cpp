// Files of runs: made exclusively, appended with every write checked,
// replaced whole.
#include "host/common/runs/run_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace wumple {

namespace {

std::string error_text(int error) { return std::strerror(error); }

// Writes all of `bytes` to `fd`; false (errno set) when it could not.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::unique_ptr<FileSink> FileSink::create(const std::string& path, bool fresh, std::string& why) {
  // Never blocks on a pipe someone put at the player's path: it is refused
  // as not a regular file below.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (fresh ? O_EXCL | O_NOFOLLOW : 0);
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    // (A pipe nobody reads answers "no such device" to a write that must
    // not wait.)
    why = errno == EISDIR ? "it is a folder" : errno == ENXIO ? "it is not a plain file" : error_text(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a plain file";
    ::close(fd);
    return nullptr;
  }
  if (!fresh && ::ftruncate(fd, 0) != 0) {
    why = error_text(errno);
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::unique_ptr<FileSink>(new FileSink(fd, path));
}

FileSink::~FileSink() { ::close(fd_); }

bool FileSink::append(std::string_view bytes, std::string& why) {
  if (write_all(fd_, bytes)) {
    size_ += static_cast<long long>(bytes.size());
    return true;
  }
  why = error_text(errno);
  // A part written only in part is taken away again: the file ends at its
  // last whole part.
  if (::ftruncate(fd_, size_) == 0) ::lseek(fd_, size_, SEEK_SET);
  return false;
}

bool replace_file(const std::string& path, std::string_view text, std::string& why) {
  // This process's own file beside it: two programs saving at once never
  // write into the same one.
  const std::string part = path + "." + std::to_string(::getpid()) + ".part";
  std::unique_ptr<FileSink> out = FileSink::create(part, true, why);
  if (!out && why == error_text(EEXIST)) {
    // Left by a program of this number that was killed while saving.
    ::unlink(part.c_str());
    out = FileSink::create(part, true, why);
  }
  if (!out) return false;
  if (!out->append(text, why)) {
    out.reset();
    ::unlink(part.c_str());
    return false;
  }
  out.reset();
  if (::rename(part.c_str(), path.c_str()) != 0) {
    why = errno == EISDIR ? "it is a folder" : error_text(errno);
    ::unlink(part.c_str());
    return false;
  }
  return true;
}

bool read_regular_file(const std::string& path, std::string& text, std::string& why, std::size_t most) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    why = errno == ENOENT ? "no such file" : errno == ELOOP ? "a symbolic link" : error_text(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a plain file";
    ::close(fd);
    return false;
  }
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = error_text(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > most) {
      why = "larger than " + std::to_string(most) + " bytes";
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

}  // namespace wumple
