// Screen shots of a machine's screen, as PGM (palette indices) or PNG.
#include "host/capture/screen_image.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace wumple {

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool write_pgm(const Screen& s, std::FILE* f) {
  std::fprintf(f, "P5\n%d %d\n255\n", s.width, s.height);
  return std::fwrite(s.pixels.data(), 1, s.pixels.size(), f) == s.pixels.size();
}

bool write_png(const Screen& s, std::FILE* f) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(s.width) * 3);
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const Rgb c = s.palette[s.pixels[static_cast<size_t>(y) * s.width + x]];
      row[x * 3] = c.r, row[x * 3 + 1] = c.g, row[x * 3 + 2] = c.b;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_screen_image(const Screen& s, const std::string& path) {
  OpenFile f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  const bool ok = ends_with(path, ".pgm") ? write_pgm(s, f.get()) : write_png(s, f.get());
  return ok && std::fflush(f.get()) == 0;
}

bool write_screen_shot(const Machine& m, const std::string& path) {
  return write_screen_image(m.shown == ScreenMode::text ? m.text_screen : m.play_screen, path);
}

bool write_rgba_png(int width, int height, const std::vector<std::uint8_t>& rgba, const std::string& path) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return false;
  OpenFile f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<std::size_t>(y) * width * 4]));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fflush(f.get()) == 0;
}

}  // namespace wumple
