/*
 * Reads and declares DPI through calls looked up at run time; each function falls back to an older
 * call, or to a value it is given, when the newer call is absent.
 */
#include "shell/win32/dpi.hpp"

#include <shellscalingapi.h>

#include "platform/win32.hpp"

namespace orvane::win32 {

void declare_dpi_awareness() {
  if (auto set = system_function(symbols::kSetProcessDpiAwarenessContext)) {
    // A refused v2 context falls back to v1, but either way the older calls below are skipped.
    if (!set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    return;
  }
  if (auto set = system_function(symbols::kSetProcessDpiAwareness)) {
    set(PROCESS_PER_MONITOR_DPI_AWARE);
    return;
  }
  if (auto set = system_function(symbols::kSetProcessDPIAware)) set();
}

std::optional<UINT> primary_monitor_dpi() {
  auto get = system_function(symbols::kGetDpiForMonitor);
  if (!get) return std::nullopt;
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  UINT x = 0, y = 0;
  // A zero DPI is treated as unknown rather than returned.
  if (!monitor || FAILED(get(monitor, MDT_EFFECTIVE_DPI, &x, &y)) || x == 0) return std::nullopt;
  return x;
}

UINT window_dpi(HWND hwnd, UINT fallback) {
  static const auto get = system_function(symbols::kGetDpiForWindow);
  if (get)
    if (UINT dpi = get(hwnd)) return dpi;
  return fallback;
}

RECT outer_rect_for_dpi(RECT client, DWORD style, DWORD ex_style, UINT dpi) {
  static const auto adjust = system_function(symbols::kAdjustWindowRectExForDpi);
  RECT r = client;
  // When the DPI-aware call is missing or fails, the rectangle is reset, since the failed call may
  // have changed it, and sized with the system-DPI metrics.
  if (!adjust || !adjust(&r, style, FALSE, ex_style, dpi)) {
    r = client;
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
  }
  return r;
}

}  // namespace orvane::win32
