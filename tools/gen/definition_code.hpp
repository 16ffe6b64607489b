// The generated source: the definition's constant data, written from what
// the configuration readers produced.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app_reader.hpp"

namespace orvane::gen {

// `dir` is the configuration folder, named in the file's first line;
// `icon` the window icon's 32 x 32 RGBA pixels.
std::string definition_code(const std::filesystem::path& dir, const Settings& st,
                            const std::vector<unsigned char>& icon);

}  // namespace orvane::gen
