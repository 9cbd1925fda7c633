// What can be kept of a recording whose end was cut short or damaged (a
// program killed while writing, a disk that filled up, a bad byte): the
// recording up to its last sum that matches everything before it, which
// is itself a whole recording.
#pragma once

#include <string>

namespace wumple {

struct SealedPart {
  std::string text;     // up to and with the last good sum line; "" for none
  int lines_kept = 0;   // its lines
  int lines_total = 0;  // the lines of the whole text (a last one cut short too)
};

SealedPart sealed_part(const std::string& text);

}  // namespace wumple
