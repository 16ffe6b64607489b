/*
 * Finds the bundle's icon file and decodes its 32 x 32 entry. `window_icon` picks the .ico name,
 * and `icon_rgba32` walks the ICO directory, hands the first 32 x 32 entry to libpng's simplified
 * reader and checks the pixels. Every problem goes through `Config::fail` at the given key, so the
 * build stops naming "bundle.icon".
 */
#include "icon_image.hpp"

#include <png.h>

#include <cstddef>

#include "gen_common.hpp"

namespace orvane::gen {
namespace {

std::vector<unsigned char> icon_rgba32(const Config& cfg, const std::filesystem::path& ico, const std::string& key) {
  auto read = read_file(ico);
  if (!read || read->empty()) cfg.fail(key, "icon file " + ico.string() + " is missing or empty");
  const std::vector<unsigned char>& data = *read;
  // These little-endian readers have no bounds check of their own; each use below comes after a
  // size check. For example, bytes 0x02 0x00 read as 2.
  auto u16 = [&](std::size_t o) { return static_cast<unsigned>(data[o] | (data[o + 1] << 8)); };
  auto u32 = [&](std::size_t o) { return static_cast<std::size_t>(u16(o) | (u16(o + 2) << 16)); };
  // The ICO header is a reserved 0, then type 1, then the entry count at offset 4.
  if (data.size() < 6 || u16(0) != 0 || u16(2) != 1) cfg.fail(key, ico.string() + " is not an icon file");
  unsigned count = u16(4);
  // Each directory entry is 16 bytes after the 6-byte header, so 3 entries need 6 + 48 = 54 bytes.
  if (data.size() < 6 + 16 * std::size_t{count}) cfg.fail(key, ico.string() + " is truncated");
  for (unsigned i = 0; i < count; ++i) {
    std::size_t e = 6 + 16 * std::size_t{i};
    // Only the entry's width and height bytes choose it. The first entry marked 32 x 32 is
    // decoded, and if it is bad the run fails without trying a later one.
    if (data[e] != 32 || data[e + 1] != 32) continue;
    std::size_t size = u32(e + 8), off = u32(e + 12);
    // Offset 8 holds the image's byte size and offset 12 its position in the file. The offset is
    // checked first, so `data.size() - off` cannot wrap and no `off + size` sum is needed.
    if (off > data.size() || size > data.size() - off)
      cfg.fail(key, ico.string() + ": the 32 x 32 image lies outside the file");
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data.data() + off, size))
      cfg.fail(key, ico.string() + ": the 32 x 32 image is not a PNG");
    // The format is set after begin_read, which makes libpng convert to 4-byte RGBA;
    // PNG_IMAGE_SIZE then gives 32 * 32 * 4 = 4096.
    img.format = PNG_FORMAT_RGBA;
    if (img.width != 32 || img.height != 32) cfg.fail(key, ico.string() + ": the 32 x 32 entry holds another size");
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr))
      cfg.fail(key, ico.string() + ": the 32 x 32 image does not decode");
    // Starting at 3 and stepping by 4 visits the alpha byte of each pixel.
    for (std::size_t p = 3; p < px.size(); p += 4)
      if (px[p] != 255) cfg.fail(key, ico.string() + ": the 32 x 32 image must be fully opaque");
    return px;
  }
  cfg.fail(key, ico.string() + " has no 32 x 32 image");
}

}  // namespace

std::vector<unsigned char> window_icon(const Config& cfg, const std::filesystem::path& config_dir,
                                       const std::vector<std::string>& icons) {
  if (icons.empty()) cfg.fail("bundle.icon", "no icon is named");
  std::string ico;
  for (auto& i : icons)
    if (i.size() >= 4 && i.compare(i.size() - 4, 4, ".ico") == 0) ico = i;
  if (ico.empty()) cfg.fail("bundle.icon", "no .ico file is named");
  return icon_rgba32(cfg, config_dir / ico, "bundle.icon");
}

}  // namespace orvane::gen
