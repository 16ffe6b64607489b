// The application definition: the one record in which the application
// describes itself to the window shell, and the shell's whole input. The
// application builds it once, on its worker thread, moves it to main at the
// join and from main into shell_run.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "portable/semver.hpp"
#include "shell/acl/authority.hpp"
#include "shell/assets/asset_table.hpp"
#include "shell/window_settings.hpp"

namespace orvane {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse-domain application identifier
  std::optional<std::string> main_binary_name;
  bool operator==(const Identity&) const = default;
};

struct LocalFileProtocol {
  bool enabled = false;
  std::vector<std::string> scope;  // paths pages may read; empty
  bool operator==(const LocalFileProtocol&) const = default;
};

struct SecuritySettings {
  std::optional<std::string> csp;
  std::optional<std::string> dev_csp;
  std::optional<std::map<std::string, std::string>> headers;
  std::vector<std::string> capabilities;
  bool disable_policy_modification = false;
  LocalFileProtocol local_files;
  // No isolation layer: pages talk to the call bridge directly.
  bool freeze_prototype = false;
  bool operator==(const SecuritySettings&) const = default;
};

struct AppSwitches {
  std::optional<std::string> tray_icon;  // absent: no tray icon
  bool global_script_object = false;     // no global object of the shell's interface in pages
  bool macos_private_api = false;
  bool linux_single_instance_dbus = false;
  bool operator==(const AppSwitches&) const = default;
};

struct BuildSettings {
  std::string frontend_dist;  // "../dist", relative to config/
  std::optional<std::string> dev_url;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_dev_command;
  std::vector<std::string> features;
  bool operator==(const BuildSettings&) const = default;
};

enum class WebviewInstallMode : std::uint8_t {
  skip,
  download_bootstrapper,  // the installer downloads and runs the bootstrapper
  embed_bootstrapper,
  offline_installer,
  fixed_runtime,  // a runtime shipped in a folder of the application
};

struct WindowsBundleSettings {
  WebviewInstallMode webview_install_mode = WebviewInstallMode::download_bootstrapper;
  bool webview_install_silent = true;
  std::optional<std::string> fixed_runtime_path;  // only with fixed_runtime
  bool allow_downgrades = false;
  std::optional<std::string> certificate_thumbprint;
  std::optional<std::string> timestamp_url;
  bool operator==(const WindowsBundleSettings&) const = default;
};

// Packaging defaults for the other systems; the running program reads none.
struct LinuxBundleSettings {
  std::vector<std::string> depends;
  std::vector<std::string> recommends;
  std::optional<std::string> desktop_template;
  bool operator==(const LinuxBundleSettings&) const = default;
};
struct MacBundleSettings {
  std::optional<std::string> minimum_system_version = std::string("10.13");
  std::vector<std::string> frameworks;
  std::optional<std::string> signing_identity;
  bool operator==(const MacBundleSettings&) const = default;
};

struct BundleSettings {
  bool active = false;
  std::vector<std::string> icon;
  std::vector<std::string> targets;  // empty: every target of the system
  WindowsBundleSettings windows;
  LinuxBundleSettings linux;
  MacBundleSettings macos;
  bool operator==(const BundleSettings&) const = default;
};

struct AppSettings {
  Identity identity;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  AppSwitches app;
  BuildSettings build;
  BundleSettings bundle;
  std::map<std::string, std::string> plugins;  // plug-in name -> its settings as JSON text
  bool operator==(const AppSettings&) const = default;
};

struct PackageInformation {
  std::string name;
  Version version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
  bool operator==(const PackageInformation&) const = default;
};

// A raw window icon: RGBA, rows from top to bottom, referenced in place.
struct WindowIcon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct AppDefinition {
  AppSettings settings;
  PackageInformation package;
  std::optional<WindowIcon> default_window_icon;
  std::optional<std::vector<std::uint8_t>> app_icon;
  PermissionAuthority authority;
  AssetTable assets;
  std::optional<std::vector<std::string_view>> global_scripts;
  // There is no isolation layer.
};

}  // namespace orvane
