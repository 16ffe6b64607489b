// What the web view runtime is started with for a window: its user data
// folder and its start arguments. Texts are UTF-8; the Win32 side converts.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "shell/window_settings.hpp"

namespace orvane {

inline constexpr std::string_view kDefaultBrowserArgs =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
inline constexpr std::string_view kAutoplayArg = "--autoplay-policy=no-user-gesture-required";

// The per-user local application-data folder with the application identifier
// as one more path component. Without that folder the runtime picks its own
// default location, so there is nothing to give it.
inline std::optional<std::string> user_data_folder(const std::optional<std::string>& local_app_data,
                                                   std::string_view identifier) {
  if (!local_app_data || local_app_data->empty()) return std::nullopt;
  std::string out = *local_app_data;
  if (out.back() != '\\' && out.back() != '/') out += '\\';
  out += identifier;
  return out;
}

// The window's own arguments, or the default set, then the autoplay switch.
inline std::string browser_arguments(const WindowSettings& w) {
  std::string out(w.additionalBrowserArgs ? std::string_view(*w.additionalBrowserArgs) : kDefaultBrowserArgs);
  if (!out.empty()) out += ' ';
  out += kAutoplayArg;
  return out;
}

}  // namespace orvane
