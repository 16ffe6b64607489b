// The window's icon: the 32 x 32 image of the bundle's .ico file, which
// holds it as a PNG.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "json_checker.hpp"

namespace orvane::gen {

// The 32 x 32 image, as RGBA with alpha 255, of the last .ico file that the
// bundle's icon list names (relative to `config_dir`). Anything else (no
// .ico named, a missing file, no such entry, a damaged or translucent image)
// fails at "bundle.icon".
std::vector<unsigned char> window_icon(const Config& cfg, const std::filesystem::path& config_dir,
                                       const std::vector<std::string>& icons);

}  // namespace orvane::gen
