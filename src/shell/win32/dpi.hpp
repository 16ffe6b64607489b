// DPI handling of the Win32 shell. The manifest declares no DPI awareness,
// so the shell declares it at run time, and every newer DPI call is looked
// up so that older systems still run the program.
#pragma once
#include <windows.h>

#include <optional>

namespace orvane::win32 {

// Once per process, before the first window: per-monitor v2, else
// per-monitor v1, else the shell-scaling call's per-monitor awareness, else
// system-wide awareness.
void declare_dpi_awareness();

// The primary monitor's effective DPI; nothing when the system cannot tell.
std::optional<UINT> primary_monitor_dpi();

// The window's DPI now; the fallback where the system has no per-window DPI.
UINT window_dpi(HWND hwnd, UINT fallback);

// The window rectangle around the client rectangle for these styles (no
// menu bar), with the frame metrics of that DPI where the system has them.
RECT outer_rect_for_dpi(RECT client, DWORD style, DWORD ex_style, UINT dpi);

}  // namespace orvane::win32
