// Screen shots of a machine's screen, as PGM (palette indices) or PNG.
// Pictures are made whole in memory (libpng's simplified API keeps its
// error handling to itself), then written in one go; a file counts as
// written only once it is closed without a fault.
#include "host/capture/screen_image.h"

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace wumple {

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
  // The length test comes first because the unsigned subtraction would wrap round for a path
  // shorter than the tail. Case counts, so "a.PGM" does not match ".pgm".
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Writes `bytes` as the whole file at `path`.
bool write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

// A picture of `channels` bytes a pixel (3: RGB, 4: RGBA) as PNG bytes;
// empty when libpng cannot make it.
std::vector<unsigned char> png_bytes(int width, int height, int channels, const unsigned char* pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  const png_int_32 stride = width * channels;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, stride, nullptr)) {
    png_image_free(&image);
    return {};
  }
  std::vector<unsigned char> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, stride, nullptr)) {
    png_image_free(&image);
    return {};
  }
  bytes.resize(size);
  return bytes;
}

std::vector<unsigned char> pgm_bytes(const Screen& s) {
  const std::string header = "P5\n" + std::to_string(s.width) + " " + std::to_string(s.height) + "\n255\n";
  std::vector<unsigned char> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), s.pixels.begin(), s.pixels.end());
  return bytes;
}

std::vector<unsigned char> screen_png_bytes(const Screen& s) {
  std::vector<unsigned char> rgb(static_cast<size_t>(s.width) * s.height * 3);
  for (size_t i = 0; i < static_cast<size_t>(s.width) * s.height; ++i) {
    const Rgb c = s.palette[s.pixels[i]];
    rgb[i * 3] = c.r, rgb[i * 3 + 1] = c.g, rgb[i * 3 + 2] = c.b;
  }
  return png_bytes(s.width, s.height, 3, rgb.data());
}

}  // namespace

bool write_screen_image(const Screen& s, const std::string& path) {
  const std::vector<unsigned char> bytes = ends_with(path, ".pgm") ? pgm_bytes(s) : screen_png_bytes(s);
  return !bytes.empty() && write_bytes(path, bytes);
}

bool write_screen_shot(const Machine& m, const std::string& path) {
  return write_screen_image(m.shown == ScreenMode::text ? m.text_screen : m.play_screen, path);
}

bool write_rgba_png(int width, int height, const std::vector<std::uint8_t>& rgba, const std::string& path) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return false;
  const std::vector<unsigned char> bytes = png_bytes(width, height, 4, rgba.data());
  return !bytes.empty() && write_bytes(path, bytes);
}

}  // namespace wumple
