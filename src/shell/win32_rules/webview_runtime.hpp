// The installed evergreen web view runtime as the shell finds it, from the
// registry entries and folder layout its installer writes; the values the
// shell starts it with; and the texts of the dialog that asks for it when
// it is missing. The registry comes in through a reader, so that tests can
// give any answer.
//
// Facts taken from public loader reimplementations (jchv/OpenWebView2Loader
// Source/WebView2Loader.cpp; wailsapp/go-webview2 webviewloader/): the
// client-state key of the stable channel, its "EBWebView" value naming the
// runtime's versioned folder, the client library's place in that folder,
// and the oldest runtime version those loaders accept.
#pragma once
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/win32_rules/registry.hpp"

namespace orvane {

struct RegistryLocation {
  RegistryRoot root;
  std::string_view key;
};

// The stable runtime's client-state key: per machine first (the installer
// writes it in the 32-bit view, which a 64-bit process reaches under
// WOW6432Node), then per user. Its "EBWebView" value is the runtime's
// folder, whose last component is the runtime's version.
inline constexpr std::string_view kRuntimeFolderValue = "EBWebView";
inline constexpr RegistryLocation kRuntimeClientStateKeys[] = {
    {RegistryRoot::local_machine,
     R"(SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})"},
    {RegistryRoot::current_user, R"(Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})"},
};

// The 64-bit client library, relative to the runtime's folder.
inline constexpr std::string_view kClientLibraryInFolder = R"(EBWebView\x64\EmbeddedBrowserWebView.dll)";

// The client library's entry point that creates an environment.
inline constexpr const char* kCreateEnvironmentEntry = "CreateWebViewEnvironmentWithOptionsInternal";
// Its runtime-kind argument for an installed (evergreen) runtime.
inline constexpr std::uint32_t kInstalledRuntime = 0;

using RuntimeVersion = std::array<std::uint32_t, 4>;

// The oldest runtime whose client library the shell loads. The shell tells
// the runtime this same version as the one it needs (the environment
// options' target compatible version): it declares nothing newer that it
// cannot do without, and asks for the newer interfaces it uses only where
// the runtime offers them.
inline constexpr RuntimeVersion kMinimumRuntimeVersion = {86, 0, 616, 0};
inline constexpr std::string_view kMinimumRuntimeVersionText = "86.0.616.0";

// Four dot-separated decimal numbers, nothing else.
inline std::optional<RuntimeVersion> parse_runtime_version(std::string_view v) {
  RuntimeVersion out{};
  for (std::size_t part = 0; part < out.size(); ++part) {
    if (part > 0) {
      if (v.empty() || v.front() != '.') return std::nullopt;
      v.remove_prefix(1);
    }
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out[part]);
    if (ec != std::errc{} || end == v.data()) return std::nullopt;
    v.remove_prefix(static_cast<std::size_t>(end - v.data()));
  }
  if (!v.empty()) return std::nullopt;
  return out;
}

// The client library of the runtime in this folder, when the folder's name
// is a version the shell accepts; nothing otherwise (an uninstalled
// runtime's leftover entry often names no version).
inline std::optional<std::string> client_library_in(std::string_view folder) {
  const auto cut = folder.find_last_of("\\/");
  const std::string_view name = cut == std::string_view::npos ? folder : folder.substr(cut + 1);
  const auto version = parse_runtime_version(name);
  if (!version || *version < kMinimumRuntimeVersion) return std::nullopt;
  return std::string(folder) + "\\" + std::string(kClientLibraryInFolder);
}

// The client libraries that the registry names, in the order they are
// tried. Whether one is there and loads is the Win32 side's to find out: a
// runtime is installed when one of them loads.
inline std::vector<std::string> runtime_library_candidates(const RegistryStringReader& read) {
  std::vector<std::string> out;
  for (const auto& where : kRuntimeClientStateKeys)
    if (auto folder = read(where.root, where.key, kRuntimeFolderValue))
      if (auto library = client_library_in(*folder)) out.push_back(std::move(*library));
  return out;
}

// The runtime's start arguments: the features this system turns off (as
// the window gives no browser arguments of its own), then the autoplay
// policy. No proxy argument: the window names no proxy.
inline constexpr std::string_view kDefaultBrowserFeatures =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
inline constexpr std::string_view kAutoplayArgument = "--autoplay-policy=no-user-gesture-required";
inline std::string runtime_start_arguments() {
  return std::string(kDefaultBrowserFeatures) + " " + std::string(kAutoplayArgument);
}

// The runtime's user data folder: the per-user local application-data
// folder with the application identifier as one more component; nothing
// when that folder cannot be had, so that the runtime picks its default.
inline std::optional<std::string> user_data_folder(const std::optional<std::string>& local_app_data,
                                                   std::string_view identifier) {
  if (!local_app_data || local_app_data->empty()) return std::nullopt;
  std::string folder = *local_app_data;
  if (folder.back() != '\\') folder += '\\';
  return folder + std::string(identifier);
}

// "HRESULT 0x8007000E": eight hex digits, as the system's tools show it.
inline std::string hresult_text(std::uint32_t hresult) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "HRESULT 0x";
  for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(hresult >> shift) & 0xF];
  return out;
}

// The one line on standard error when the runtime is there but the web view
// cannot be made: which step failed, and its HRESULT.
inline std::string web_view_failure_line(std::string_view step, std::uint32_t hresult) {
  return "orvane: cannot create the web view's " + std::string(step) + ": " + hresult_text(hresult) + "\n";
}

inline constexpr std::string_view kRuntimeDownloadUrl =
    "https://developer.microsoft.com/en-us/microsoft-edge/webview2/#download-section";
inline constexpr std::string_view kRuntimeMissingTitle = "Error";

// Three paragraphs, the second with the download page as a task-dialog link.
inline std::string runtime_missing_text() {
  std::string link =
      "<a href=\"" + std::string(kRuntimeDownloadUrl) + "\">" + std::string(kRuntimeDownloadUrl) + "</a>";
  return "Could not find the WebView2 Runtime.\n\n"
         "Make sure it is installed or download it from " +
         link +
         "\n\n"
         "You may have it installed on another user account, but it is not available for this one.\n";
}

}  // namespace orvane
