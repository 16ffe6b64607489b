// Window geometry shared by the backends: logical pixels (96 to an inch) as
// doubles, turned into physical pixels with the monitor's scale factor.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/window_settings.hpp"

namespace orvane {

struct PhysicalSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

// The scales a window is made for: GTK works at 1.0, Windows at its
// monitor's DPI / 96, from 96 DPI up to 480 DPI (500 %), the largest device
// scale factor the system names (DEVICE_SCALE_FACTOR, shtypes.h, on
// learn.microsoft.com). A size in the build's configuration must make a
// window side at all of them.
inline constexpr double kSmallestScale = 1.0;
inline constexpr double kLargestScale = 5.0;

// DPI / 96; 1.0 when the DPI is unknown or zero.
double scale_factor_from_dpi(std::optional<std::uint32_t> dpi);

// Rounded to the nearest whole pixel, halves away from zero. A result
// beyond the range of int32_t (a monitor reporting more DPI than any
// supported scale) is held at its end, and a NaN gives 0.
std::int32_t to_physical(double logical, double scale);

// Whether the logical size is a window side at every supported scale: at
// least 1 pixel at the smallest, within int32_t at the largest.
bool fits_every_scale(double logical);

// The requested client size brought within the size limits, then scaled.
PhysicalSize client_size_physical(const WindowSettings& w, double scale);

// The minimum client size at this scale; nothing when neither side is limited.
// A side without a limit is 0.
std::optional<PhysicalSize> min_client_size_physical(const WindowSettings& w, double scale);

// The address the web view loads: "index.html" stands for the origin's root.
std::string page_address(const WindowUrl& url, std::string_view origin);

}  // namespace orvane
