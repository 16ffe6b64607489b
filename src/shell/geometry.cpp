/*
 * Turns window sizes in logical pixels into physical pixels and builds the web view's start
 * address. A DPI gives the scale, and to_physical rounds and clamps each side. The client-size
 * helpers apply the optional limits of WindowSettings before scaling.
 */
#include "shell/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {

double scale_factor_from_dpi(std::optional<std::uint32_t> dpi) {
  if (!dpi || *dpi == 0) return 1.0;
  // For example, 144 DPI gives 1.5 and 192 DPI gives 2.0.
  return static_cast<double>(*dpi) / 96.0;
}

std::int32_t to_physical(double logical, double scale) {
  const double pixels = std::round(logical * scale);  // std::round: halves away from zero
  // A NaN would pass std::clamp unchanged, because every comparison with it is false.
  if (std::isnan(pixels)) return 0;
  // Only a value within the range may be cast: any other is undefined.
  constexpr double lowest = std::numeric_limits<std::int32_t>::min(),
                   highest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(pixels, lowest, highest));
}

bool fits_every_scale(double logical) {
  // Rounding keeps the order of sizes, so the two ends decide.
  return std::round(logical * kSmallestScale) >= 1 &&
         std::round(logical * kLargestScale) <= std::numeric_limits<std::int32_t>::max();
}

PhysicalSize client_size_physical(const WindowSettings& w, double scale) {
  double width = w.width, height = w.height;
  // The maximum is applied after the minimum, so it wins when they conflict: a width of 700 with
  // min 800 and max 600 becomes 800, then 600.
  if (w.minWidth) width = std::max(width, *w.minWidth);
  if (w.minHeight) height = std::max(height, *w.minHeight);
  if (w.maxWidth) width = std::min(width, *w.maxWidth);
  if (w.maxHeight) height = std::min(height, *w.maxHeight);
  return {to_physical(width, scale), to_physical(height, scale)};
}

std::optional<PhysicalSize> min_client_size_physical(const WindowSettings& w, double scale) {
  if (!w.minWidth && !w.minHeight) return std::nullopt;
  return PhysicalSize{w.minWidth ? to_physical(*w.minWidth, scale) : 0,
                      w.minHeight ? to_physical(*w.minHeight, scale) : 0};
}

std::string page_address(const WindowUrl& url, std::string_view origin) {
  if (url.kind == WindowUrl::Kind::external) return url.value;
  std::string out(origin);
  out += '/';
  // Leading slashes are stripped, so "/a/b" gives origin + "/a/b" rather than "//a/b".
  if (url.value != "index.html") {
    std::string_view path = url.value;
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    out += path;
  }
  return out;
}

}  // namespace orvane
