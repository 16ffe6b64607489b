// The title bar's light or dark look, decided from the window's theme and
// the system's settings; Win32 applies it through the desktop window manager.
#pragma once
#include <cstdint>
#include <optional>

#include "shell/window_settings.hpp"

namespace orvane {

// apps_use_light_theme: the personalisation setting's value, nothing when
// the system has no such setting (it then predates dark applications).
constexpr bool dark_title_bar(std::optional<Theme> theme, std::optional<std::uint32_t> apps_use_light_theme,
                              bool high_contrast) {
  if (theme) return *theme == Theme::dark;
  if (high_contrast) return false;  // high-contrast themes draw their own frame colours
  return apps_use_light_theme && *apps_use_light_theme == 0;
}

// The window attribute that switches the immersive dark title bar, by
// Windows build: 20 from build 18985 on, 19 on the builds before it back to
// 17763, and none before that.
constexpr std::optional<std::uint32_t> dark_mode_attribute(std::uint32_t windows_build) {
  if (windows_build >= 18985) return 20;
  if (windows_build >= 17763) return 19;
  return std::nullopt;
}

}  // namespace orvane
