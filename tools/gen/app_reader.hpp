// Reading the application's configuration: app.json into the code that sets
// the definition's records, and permissions.json, which may only say that
// nothing is granted.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "json_checker.hpp"
#include "window_keys.hpp"

namespace orvane::gen {

// What app.json gives the definition: its texts, and code for the rest.
struct Settings {
  std::string product, version, identifier;
  std::string authors, description, package_name;
  std::vector<std::string> windows;  // code per window
  std::ostringstream fill;           // statements on `s`
  std::vector<std::string> icons;
};

// Fails, naming the key, on anything the build cannot use or that
// `backend` would not carry out. The page folder is named relative to
// `config_dir`.
void read_app(const Config& cfg, Backend backend, const std::filesystem::path& config_dir, const json& root,
              Settings& st);

void read_permissions(const Config& cfg, const json& root);

}  // namespace orvane::gen
