// Whether the evergreen web view runtime is installed, from the registry
// entries its installer writes, and the texts of the dialog that asks for it
// when it is not. The registry comes in through a reader so that tests can
// give any answer.
#pragma once
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/win32_rules/registry.hpp"

namespace orvane {

struct RegistryLocation {
  RegistryRoot root;
  std::string_view key;
};

// The runtime's client key: per machine (written in the 32-bit view, which a
// 64-bit process reaches under WOW6432Node), then per user. Its "pv" value
// holds the installed version.
inline constexpr std::string_view kRuntimeVersionValue = "pv";
inline constexpr RegistryLocation kRuntimeClientKeys[] = {
    {RegistryRoot::local_machine,
     R"(SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})"},
    {RegistryRoot::current_user, R"(Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})"},
};

// A runtime version is four dot-separated decimal numbers. An uninstalled
// runtime can leave "0.0.0.0" behind, which counts as no version.
inline bool is_installed_runtime_version(std::string_view v) {
  bool any_nonzero = false;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (v.empty() || v.front() != '.') return false;
      v.remove_prefix(1);
    }
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc{} || end == v.data()) return false;
    any_nonzero = any_nonzero || n != 0;
    v.remove_prefix(static_cast<std::size_t>(end - v.data()));
  }
  return v.empty() && any_nonzero;
}

// The installed runtime's version, or nothing when it is missing.
inline std::optional<std::string> installed_runtime_version(const RegistryStringReader& read) {
  for (const auto& where : kRuntimeClientKeys) {
    std::optional<std::string> v = read(where.root, where.key, kRuntimeVersionValue);
    if (v && is_installed_runtime_version(*v)) return v;
  }
  return std::nullopt;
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
