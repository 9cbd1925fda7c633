// Recordings on the desktop's disk: a run's file, made anew so that no
// other program's file (another instance's run, a planted link) is ever
// written into, and grown a sealed part at a time with every write
// checked; and whole files (saved moments, the resume note) replaced at
// once, never left half written, with no file of their own left behind.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/common/runs/run_output.h"

namespace wumple {

class FileSink : public RunSink {
 public:
  // A new file at `path`: `fresh` makes it only where no file (nor link) is
  // yet; otherwise a regular file there is emptied first (a path the
  // player gave). Null, with the reason in `why`, when that cannot be.
  static std::unique_ptr<FileSink> create(const std::string& path, bool fresh, std::string& why);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  bool append(std::string_view bytes, std::string& why) override;
  std::string name() const override { return path_; }

 private:
  FileSink(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
  long long size_ = 0;
};

// Replaces `path` with `text` at once: written into a file of this
// process's own beside it, then renamed over it; that file is gone again
// whatever happens. False, with the reason in `why`, when `path` is left
// as it was.
bool replace_file(const std::string& path, std::string_view text, std::string& why);

// Reads a whole regular file of at most `most` bytes, a symbolic link not
// followed (a file of the game's own folders). False, with the reason in
// `why` ("no such file", "it is a folder", ...), when there is none to
// read.
bool read_regular_file(const std::string& path, std::string& text, std::string& why, std::size_t most);

}  // namespace wumple
