// The WAV writer: the speaker's output as a 16-bit mono PCM file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wumple {

// Writes `samples` at `rate` samples a second as a 16-bit mono WAV file.
// Returns false when the file cannot be written.
bool write_wav(const std::string& path, const std::vector<std::int16_t>& samples, int rate);

}  // namespace wumple
