// Decodes every file of the embedded asset table with the Windows build's
// brotli decoder and compares it with the page file it was made from:
//   asset-check <dist folder>
// Prints one PASS/FAIL line per file; exit status 1 when any differs.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/embedded_assets.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: asset-check <dist folder>\n");
    return 2;
  }
  const orvane::AssetTable table = orvane::embedded_asset_table();
  int failures = 0, files = 0;
  for (const auto& entry : table.entries()) {
    ++files;
    const std::string key(entry.key);
    std::ifstream in(std::string(argv[1]) + "\\" + key.substr(1), std::ios::binary);
    const bool opened = static_cast<bool>(in);
    const std::vector<std::uint8_t> want{std::istreambuf_iterator<char>(in), {}};
    const auto got = table.fetch(entry.key);
    const bool same = opened && got && *got == want;
    std::printf("%s asset %s: %zu compressed bytes, %zu decoded, %zu in the file\n", same ? "PASS" : "FAIL",
                key.c_str(), entry.data.size(), got ? got->size() : 0, want.size());
    if (!same) ++failures;
  }
  if (files == 0) {
    std::printf("FAIL asset table is empty\n");
    return 1;
  }
  return failures ? 1 : 0;
}
