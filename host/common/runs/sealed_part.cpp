// A recording's sealed part: its lines summed one by one, kept up to the
// last sum that matches, and no further than the first that does not.
#include "host/common/runs/sealed_part.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/common/runs/script.h"

namespace wumple {

namespace {

constexpr std::string_view kSum = "sum ";

// Whether `line` (its line end taken off) is a sum line, and its value.
bool sum_of(std::string_view line, std::uint32_t& value) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.substr(0, kSum.size()) != kSum) return false;
  const std::string digits(line.substr(kSum.size()));
  if (digits.size() != 8) return false;
  char* end = nullptr;
  value = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), &end, 16));
  return *end == '\0';
}

}  // namespace

SealedPart sealed_part(const std::string& text) {
  SealedPart part;
  std::uint32_t sum = 0;
  std::size_t at = 0, kept = 0;
  bool damaged = false;
  for (int line = 0; at < text.size(); ++line) {
    const std::size_t end = text.find('\n', at);
    ++part.lines_total;
    if (end == std::string::npos) break;  // a line cut short
    const std::string_view l(text.data() + at, end + 1 - at);
    std::uint32_t written = 0;
    if (!damaged && line > 0 && sum_of(l.substr(0, l.size() - 1), written)) {
      if (written == sum) {
        kept = end + 1;
        part.lines_kept = line + 1;
      } else {
        damaged = true;
      }
    }
    sum = crc32(l, sum);
    at = end + 1;
  }
  part.text = text.substr(0, kept);
  return part;
}

}  // namespace wumple
