// The title bar's light or dark look, following the system's setting for
// applications and high contrast.
#pragma once
#include <windows.h>

#include <optional>

#include "shell/window_settings.hpp"

namespace orvane::win32 {

void apply_title_bar_theme(HWND hwnd, std::optional<Theme> theme);

// The message that tells top-level windows the colour setting has changed.
bool is_color_setting_change(LPARAM lparam);

}  // namespace orvane::win32
