// Tests of the one open text file: the item reader against awkward level
// files, writing lines, names found in any case, deleting, and the failures
// each operation ends the program with.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/services.h"
#include "tests/test_support.h"

namespace wumple {
namespace {

using namespace std::string_literals;

// Each test runs in a fresh empty folder of its own.
class Files : public ::testing::Test {
 protected:
  void TearDown() override {
    close_files(t.m);
  }

  // The message the operation failed with, or "" if it did not fail.
  template <typename Operation>
  static std::string failure_of(Operation op) {
    try {
      op();
    } catch (const PlatformFailure& e) {
      return e.what();
    }
    return "";
  }

  TestMachine t;
  ScratchDir scratch_{ScratchDir::entered};
};

struct ItemCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> items;  // all there are: the next read is past the end
};

const ItemCase kItemCases[] = {
    {"CR LF lines", "6\r\n2\r\n*\r\n", {"6", "2", "*"}},
    {"no CR LF after the last", "6\r\n*", {"6", "*"}},
    {"comma between two codes", "6,2\r\n7\r\n", {"6", "2", "7"}},
    {"comma at the end of a line", "6,\r\n", {"6", ""}},
    {"spaces around", "   2  \r\n  *\r\n", {"2", "*"}},
    {"spaces inside", "a b  c \r\n", {"a b  c"}},
    {"empty lines", "\r\n\r\n4\r\n", {"", "", "4"}},
    {"lone line feeds", "6\n2\n*\n", {"62*"}},
    {"line feed inside an item", "1\n2\r\n", {"12"}},
    {"line feeds and spaces before", "\n  \n 4\r\n", {"4"}},
    {"carriage returns alone", "1\r2\r", {"1", "2"}},
    {"quoted", "\"a, b \"\r\n7\r\n", {"a, b ", "7"}},
    {"quoted, text after it", "\"ab\" cd,7\r\n", {"ab", "7"}},
    {"quoted, empty", "\"\"\r\n", {""}},
    {"quoted, carriage return inside", "\"a\rb\"\r\n", {"a\rb"}},
    {"quoted, never closed", "\"open", {"open"}},
    {"quote inside an item", "a\"b\r\n", {"a\"b"}},
    {"NUL bytes", "6\0\r\n\0\r\n"s, {"6\0"s, "\0"s}},
    {"ends inside an item", "  abc  ", {"abc"}},
    {"only spaces", "   ", {}},
    {"only line feeds", "\n\n", {}},
    {"empty file", "", {}},
};

TEST_F(Files, ItemsAreReadAsTheLevelFilesMeanThem) {
  for (const ItemCase& c : kItemCases) {
    SCOPED_TRACE(c.what);
    write_file("level.iso", c.bytes);
    open_for_reading(t.m, "level.iso");
    for (const std::string& item : c.items) EXPECT_EQ(read_item(t.m), item);
    EXPECT_EQ(failure_of([&] { read_item(t.m); }), kInputPastEnd);
    close_files(t.m);
  }
}

// Items are read one at a time, and reading stops where the game stops.
TEST_F(Files, ReadingStopsAtTheItemAsked) {
  write_file("big.iso", "7\r\n*\r\n" + std::string(100000, 'x'));
  open_for_reading(t.m, "big.iso");
  EXPECT_EQ(read_item(t.m), "7");
  EXPECT_EQ(read_item(t.m), "*");
  EXPECT_EQ(std::ftell(t.m.file.get()), 5);  // just past the CR after "*"
  EXPECT_EQ(read_item(t.m), std::string(100000, 'x'));
}

TEST_F(Files, WrittenLinesEndInCarriageReturnAndLineFeed) {
  write_file("ran.iso", "old contents that must go\r\n");
  open_for_writing(t.m, "ran.iso");
  write_line(t.m, "6");
  write_line(t.m, "");
  write_line(t.m, "*");
  close_files(t.m);
  EXPECT_EQ(file_bytes("ran.iso"), "6\r\n\r\n*\r\n");
  open_for_reading(t.m, "ran.iso");
  EXPECT_EQ(read_item(t.m), "6");
  EXPECT_EQ(read_item(t.m), "");
  EXPECT_EQ(read_item(t.m), "*");
}

TEST_F(Files, NamesAreFoundInAnyCase) {
  write_file("LEVEL1.ISO", "2\r\n");
  EXPECT_TRUE(file_exists("level1.iso"));
  EXPECT_TRUE(file_exists("Level1.Iso"));
  EXPECT_FALSE(file_exists("level2.iso"));
  open_for_reading(t.m, "level1.iso");
  EXPECT_EQ(read_item(t.m), "2");
  close_files(t.m);

  // Writing goes to the file that is there, not to a second one.
  open_for_writing(t.m, "Level1.iso");
  write_line(t.m, "4");
  close_files(t.m);
  EXPECT_EQ(file_bytes("LEVEL1.ISO"), "4\r\n");
  EXPECT_FALSE(std::filesystem::exists("Level1.iso"));

  delete_file(t.m, "level1.iso");
  EXPECT_FALSE(std::filesystem::exists("LEVEL1.ISO"));
}

TEST_F(Files, ExactNameIsPreferred) {
  write_file("ran.iso", "exact\r\n");
  write_file("RAN.ISO", "other\r\n");
  open_for_reading(t.m, "ran.iso");
  EXPECT_EQ(read_item(t.m), "exact");
}

TEST_F(Files, FailuresEndTheProgramWithTheirMessage) {
  std::filesystem::create_directory("folder.iso");
  EXPECT_EQ(failure_of([&] { open_for_reading(t.m, "missing.iso"); }), kFileNotFound);
  EXPECT_EQ(failure_of([&] { open_for_reading(t.m, "folder.iso"); }), kFileNotFound);
  EXPECT_EQ(failure_of([&] { delete_file(t.m, "missing.iso"); }), kFileNotFound);
  EXPECT_EQ(failure_of([&] { open_for_writing(t.m, "folder.iso"); }), kPermissionDenied);
  EXPECT_EQ(failure_of([&] { open_for_writing(t.m, "no/such/folder.iso"); }), kPermissionDenied);
  EXPECT_FALSE(file_exists("folder.iso"));

  // Reading or writing with no file open in that way.
  EXPECT_EQ(failure_of([&] { read_item(t.m); }), kInputPastEnd);
  EXPECT_EQ(failure_of([&] { write_line(t.m, "6"); }), kIllegalFunctionCall);
  write_file("level.iso", "6\r\n");
  open_for_reading(t.m, "level.iso");
  EXPECT_EQ(failure_of([&] { write_line(t.m, "6"); }), kIllegalFunctionCall);
  open_for_writing(t.m, "out.iso");
  EXPECT_EQ(failure_of([&] { read_item(t.m); }), kInputPastEnd);
  close_files(t.m);
  EXPECT_EQ(t.m.file, nullptr);
  EXPECT_EQ(failure_of([&] { read_item(t.m); }), kInputPastEnd);
}

TEST_F(Files, DeletingAFileThatMayNotBeDeleted) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may delete anything";
  std::filesystem::create_directory("locked");
  write_file("locked/ran.iso", "*\r\n");
  ::chmod("locked", 0555);
  std::filesystem::current_path("locked");
  EXPECT_EQ(failure_of([&] { delete_file(t.m, "ran.iso"); }), kPermissionDenied);
  EXPECT_EQ(failure_of([&] { open_for_writing(t.m, "new.iso"); }), kPermissionDenied);
  std::filesystem::current_path("..");
  ::chmod("locked", 0755);
}

}  // namespace
}  // namespace wumple
