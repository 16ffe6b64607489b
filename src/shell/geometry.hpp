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

// DPI / 96; 1.0 when the DPI is unknown or zero.
double scale_factor_from_dpi(std::optional<std::uint32_t> dpi);

// Rounded to the nearest whole pixel, halves away from zero.
std::int32_t to_physical(double logical, double scale);

// The requested client size brought within the size limits, then scaled.
PhysicalSize client_size_physical(const WindowSettings& w, double scale);

// The minimum client size at this scale; nothing when neither side is limited.
// A side without a limit is 0.
std::optional<PhysicalSize> min_client_size_physical(const WindowSettings& w, double scale);

// The address the web view loads: "index.html" stands for the origin's root.
std::string page_address(const WindowUrl& url, std::string_view origin);

}  // namespace orvane
