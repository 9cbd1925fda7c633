// The one open text file of the current directory: the level files read
// item by item, "ran.iso" written line by line, deleting a file. Names are
// found as written, or else in any case, as on a disk that ignores case.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "platform/services.h"

namespace wumple {

namespace {

// Whether `name` is there and is a file rather than a folder.
bool is_file(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The name the file has on disk: exactly `name` if there is one, otherwise
// the first file of the current directory whose name differs only in case.
std::optional<std::string> find_file(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (is_file(name)) return name;
  if (name.find('/') != std::string::npos) return std::nullopt;
  DIR* dir = ::opendir(".");
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0 && is_file(entry->d_name)) {
      found = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// The full name of a file of the current directory, for opening it again
// from anywhere.
std::string full_name(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  char buffer[4096];
  if (!::getcwd(buffer, sizeof buffer)) return "";
  return std::string(buffer) + "/" + name;
}

// The last part of a full name: the file's own name.
std::string base_name(const std::string& full) {
  const std::size_t slash = full.rfind('/');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

}  // namespace

bool file_exists(const std::string& name) { return find_file(name).has_value(); }

void close_files(Machine& m) {
  m.file.reset();
  m.file_mode = FileMode::closed;
  m.file_name.clear();
}

// Opening a file closes the one open before it.
void open_for_reading(Machine& m, const std::string& name) {
  close_files(m);
  ++m.reading_opens;
  m.last_opened_for_reading = name;
  const std::optional<std::string> found = find_file(name);
  if (!found) throw PlatformFailure(kFileNotFound, name);
  m.file.reset(std::fopen(found->c_str(), "rb"));
  if (!m.file) throw PlatformFailure(errno == ENOENT ? kFileNotFound : kPermissionDenied, name);
  m.file_mode = FileMode::reading;
  m.file_name = full_name(*found);
}

// Writes over a file of that name in any case, or makes a new one.
void open_for_writing(Machine& m, const std::string& name) {
  close_files(m);
  const std::string on_disk = find_file(name).value_or(name);
  m.file.reset(std::fopen(on_disk.c_str(), "wb"));
  if (!m.file) throw PlatformFailure(kPermissionDenied, name);
  m.file_mode = FileMode::writing;
  m.file_name = full_name(on_disk);
}

// An item: spaces before it are skipped; it runs up to the next carriage
// return or comma, which is used up, and loses the spaces at its end. An
// item that begins with a double quote runs to the closing quote, and what
// follows it up to the next comma or carriage return is passed over. Line
// feeds are skipped wherever they stand; every other byte, NUL included,
// is part of the item. The end of the file ends an item that has begun;
// reading when nothing is left, or with no file open for reading, is
// "Input past end of file".
std::string read_item(Machine& m) {
  if (m.file_mode != FileMode::reading || !m.file) throw PlatformFailure(kInputPastEnd);
  std::FILE* f = m.file.get();
  int c;
  do c = std::getc(f); while (c == kBlank || c == kLineFeed);
  if (c == EOF) throw PlatformFailure(kInputPastEnd, base_name(m.file_name));

  std::string item;
  if (c == kQuote) {
    while ((c = std::getc(f)) != EOF && c != kQuote) {
      if (c != kLineFeed) item += static_cast<char>(c);
    }
    if (c == kQuote) {
      while ((c = std::getc(f)) != EOF && c != kComma && c != kCarriageReturn) {
      }
    }
    return item;
  }
  for (; c != EOF && c != kCarriageReturn && c != kComma; c = std::getc(f)) {
    if (c != kLineFeed) item += static_cast<char>(c);
  }
  const std::size_t last = item.find_last_not_of(kBlank);
  item.erase(last == std::string::npos ? 0 : last + 1);
  return item;
}

// Writing with no file open for writing is "Illegal function call"; a line
// the disk will not take is "Permission denied".
void write_line(Machine& m, std::string_view text) {
  if (m.file_mode != FileMode::writing || !m.file) throw PlatformFailure(kIllegalFunctionCall);
  if (std::fwrite(text.data(), 1, text.size(), m.file.get()) != text.size() ||
      std::fwrite(kLineEnd.data(), 1, kLineEnd.size(), m.file.get()) != kLineEnd.size()) {
    throw PlatformFailure(kPermissionDenied, base_name(m.file_name));
  }
}

void delete_file(Machine& m, const std::string& name) {
  (void)m;
  const std::optional<std::string> found = find_file(name);
  if (!found) throw PlatformFailure(kFileNotFound, name);
  if (::unlink(found->c_str()) != 0) throw PlatformFailure(kPermissionDenied, name);
}

}  // namespace wumple
