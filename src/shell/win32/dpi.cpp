#include "shell/win32/dpi.hpp"

#include <shellscalingapi.h>

#include "shell/win32/system_function.hpp"

namespace orvane::win32 {

void declare_dpi_awareness() {
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  if (auto set = system_function<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    if (!set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    return;
  }
  using SetAwareness = HRESULT(WINAPI*)(PROCESS_DPI_AWARENESS);
  if (auto set = system_function<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness")) {
    set(PROCESS_PER_MONITOR_DPI_AWARE);
    return;
  }
  using SetAware = BOOL(WINAPI*)();
  if (auto set = system_function<SetAware>(L"user32.dll", "SetProcessDPIAware")) set();
}

std::optional<UINT> primary_monitor_dpi() {
  using GetDpi = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
  auto get = system_function<GetDpi>(L"shcore.dll", "GetDpiForMonitor");
  if (!get) return std::nullopt;
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  UINT x = 0, y = 0;
  if (!monitor || FAILED(get(monitor, MDT_EFFECTIVE_DPI, &x, &y)) || x == 0) return std::nullopt;
  return x;
}

UINT window_dpi(HWND hwnd, UINT fallback) {
  using GetDpi = UINT(WINAPI*)(HWND);
  static const auto get = system_function<GetDpi>(L"user32.dll", "GetDpiForWindow");
  if (get)
    if (UINT dpi = get(hwnd)) return dpi;
  return fallback;
}

RECT outer_rect_for_dpi(RECT client, DWORD style, DWORD ex_style, UINT dpi) {
  using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = system_function<Adjust>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT r = client;
  if (!adjust || !adjust(&r, style, FALSE, ex_style, dpi)) {
    r = client;
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
  }
  return r;
}

}  // namespace orvane::win32
