// The WAV writer: a RIFF header with one PCM "fmt " chunk and one "data"
// chunk, every field little-endian whatever the machine.
#include "host/capture/wav.h"

#include <cstdio>

namespace wumple {

namespace {

void put_u16(std::vector<unsigned char>& out, unsigned value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void put_u32(std::vector<unsigned char>& out, std::uint32_t value) {
  put_u16(out, value & 0xFFFF);
  put_u16(out, value >> 16);
}

void put_tag(std::vector<unsigned char>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

bool write_wav(const std::string& path, const std::vector<std::int16_t>& samples, int rate) {
  constexpr unsigned kChannels = 1;
  constexpr unsigned kBytesPerSample = 2;
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * kBytesPerSample);

  std::vector<unsigned char> file;
  file.reserve(44 + data_bytes);
  put_tag(file, "RIFF");
  put_u32(file, 36 + data_bytes);
  put_tag(file, "WAVE");
  put_tag(file, "fmt ");
  put_u32(file, 16);                                  // size of the format chunk
  put_u16(file, 1);                                   // PCM
  put_u16(file, kChannels);
  put_u32(file, static_cast<std::uint32_t>(rate));
  put_u32(file, static_cast<std::uint32_t>(rate) * kChannels * kBytesPerSample);  // bytes a second
  put_u16(file, kChannels * kBytesPerSample);         // bytes a frame
  put_u16(file, kBytesPerSample * 8);                 // bits a sample
  put_tag(file, "data");
  put_u32(file, data_bytes);
  for (std::int16_t s : samples) put_u16(file, static_cast<std::uint16_t>(s));

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace wumple
