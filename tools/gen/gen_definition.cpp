// Build-time generator: config/app.json, config/permissions.json and the
// bundle icon -> the C++ source of the definition's constant data.
//
//   orvane_gen_definition --backend gtk|win32 CONFIG_DIR OUTPUT.cpp
//
// A configuration it cannot use fails the build with the file and the key,
// and so does a setting that the build's window backend would not carry
// out: every key is either honoured or refused. The page folder
// (build.frontendDist) must hold an index.html; the build embeds that folder.
//
// The parts, one job each: json_checker (typed reads that name the file and
// the key), window_keys (the table of a window's keys), app_reader (app.json
// and permissions.json), icon_image (the .ico's 32 x 32 PNG) and
// definition_code (the generated source).
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "app_reader.hpp"
#include "definition_code.hpp"
#include "gen_common.hpp"
#include "icon_image.hpp"
#include "json_checker.hpp"
#include "window_keys.hpp"

namespace fs = std::filesystem;
using namespace orvane::gen;

namespace {

void generate(Backend backend, const fs::path& dir, const fs::path& output) {
  const Config app((dir / "app.json").string());
  Settings st;
  read_app(app, backend, dir, read_json(dir / "app.json"), st);
  const std::vector<unsigned char> icon = window_icon(app, dir, st.icons);
  read_permissions(Config((dir / "permissions.json").string()), read_json(dir / "permissions.json"));
  write_atomically(output, definition_code(dir, st, icon));
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view usage = "orvane_gen_definition --backend gtk|win32 CONFIG_DIR OUTPUT.cpp";
  std::optional<Backend> backend;
  if (argc > 2 && argv[1] == std::string_view("--backend")) {
    if (argv[2] == std::string_view("gtk")) backend = Backend::gtk;
    if (argv[2] == std::string_view("win32")) backend = Backend::win32;
  }
  if (!backend) {
    std::cerr << "usage: " << usage << "\n";
    return 2;
  }
  // The shared main takes the two paths that follow the option.
  return run_generator(argc - 2, argv + 2, usage,
                       "error: ", [&](const fs::path& in, const fs::path& out) { generate(*backend, in, out); });
}
