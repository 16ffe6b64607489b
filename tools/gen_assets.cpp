// Build-time generator: dist/ -> the C++ source of the embedded asset table.
//
//   orvane_gen_assets DIST_DIR OUTPUT.cpp
//
// (First cut: embeds nothing yet.)
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: orvane_gen_assets DIST_DIR OUTPUT.cpp\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << "#include \"shell/assets/asset_table.hpp\"\n"
         "namespace orvane {\nAssetTable embedded_asset_table() { return AssetTable{}; }\n}\n";
  return out ? 0 : 1;
}
