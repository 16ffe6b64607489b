// Test helper: the RGB pixels of one image of an .ico file whose images are PNG.
#pragma once
#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testutil {

// Walks the 16-byte directory entries that follow the 6-byte header and decodes the first PNG
// whose width equals size. It returns empty on a short file, when no entry matches, or when libpng
// fails.
inline std::vector<std::uint8_t> ico_image_rgb(const std::string& path, unsigned size) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 6) return {};
  auto u32 = [&](std::size_t o) {
    return std::size_t{d[o]} | std::size_t{d[o + 1]} << 8 | std::size_t{d[o + 2]} << 16 | std::size_t{d[o + 3]} << 24;
  };
  const unsigned count = d[4] | d[5] << 8;
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t e = 6 + 16 * i;
    // A width byte of 0 means 256 in the ICO format. Entries running past the data are skipped.
    if (e + 16 > d.size() || (d[e] ? d[e] : 256u) != size) continue;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    // Bytes 12 and 8 of the entry are the image's offset and length.
    if (!png_image_begin_read_from_memory(&img, d.data() + u32(e + 12), u32(e + 8))) return {};
    img.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) return {};
    return px;
  }
  return {};
}

}  // namespace testutil
