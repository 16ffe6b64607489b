#include "shell/win32/app.hpp"

#include <objbase.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/os.hpp"
#include "platform/win32.hpp"
#include "shell/bridge/endpoints.hpp"
#include "shell/geometry.hpp"
#include "shell/win32/dpi.hpp"
#include "shell/win32/registry.hpp"
#include "shell/win32/runtime_dialog.hpp"
#include "shell/win32/title_bar.hpp"
#include "shell/win32_rules/webview_runtime.hpp"

namespace orvane::win32 {
namespace {

DWORD window_style(const WindowSettings& w) {
  DWORD style = w.decorations ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU : WS_POPUP;
  if (w.resizable) style |= WS_THICKFRAME;
  if (w.minimizable) style |= WS_MINIMIZEBOX;
  if (w.maximizable) style |= WS_MAXIMIZEBOX;
  return style;
}

// The RGBA picture as a 32-bit icon of its own size, alpha kept.
IconOwner icon_from_rgba(const WindowIcon& icon) {
  const auto w = static_cast<LONG>(icon.width), h = static_cast<LONG>(icon.height);
  if (w <= 0 || h <= 0 || icon.rgba.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) return {};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // rows from the top, as the picture stores them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  BitmapOwner color(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  ReleaseDC(nullptr, screen);
  if (!color || !bits) return {};
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < icon.rgba.size(); i += 4) {
    out[i + 0] = icon.rgba[i + 2];
    out[i + 1] = icon.rgba[i + 1];
    out[i + 2] = icon.rgba[i + 0];
    out[i + 3] = icon.rgba[i + 3];
  }
  // The colour bitmap's alpha decides; the mask must exist but stays clear.
  const std::vector<std::uint8_t> clear(static_cast<std::size_t>((w + 15) / 16 * 2) * static_cast<std::size_t>(h), 0);
  BitmapOwner mask(CreateBitmap(w, h, 1, 1, clear.data()));
  if (!mask) return {};
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmMask = mask.get();
  ii.hbmColor = color.get();
  return IconOwner(CreateIconIndirect(&ii));  // copies both bitmaps
}

ShellError os_failure(std::string what) { return ShellError{std::move(what) + ": " + last_os_error().debug()}; }

}  // namespace

Win32Shell::Win32Shell(ShellBuilder&& builder, AppDefinition&& definition)
    : builder_(std::move(builder)), definition_(std::move(definition)) {}

Win32Shell::~Win32Shell() {
  for (auto& w : windows_)
    if (w.hwnd) {
      SetWindowLongPtrW(w.hwnd, GWLP_USERDATA, 0);
      DestroyWindow(w.hwnd);
    }
  if (class_registered_) UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
  if (com_initialised_) CoUninitialize();
}

Expected<std::unique_ptr<Win32Shell>, ShellError> Win32Shell::create(ShellBuilder&& builder, AppDefinition&& definition,
                                                                     const RegistryStringReader& registry) {
  std::unique_ptr<Win32Shell> shell(new Win32Shell(std::move(builder), std::move(definition)));
  declare_dpi_awareness();
  // The web view runtime and the shell's own calls (ShellExecute) want a
  // single-threaded apartment on the thread that runs the windows; the
  // runtime calls back on that thread, through its message loop.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(com))
    return unexpected(ShellError{"COM refused a single-threaded apartment on the main thread: " +
                                 hresult_text(static_cast<std::uint32_t>(com))});
  shell->com_initialised_ = true;

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &Win32Shell::window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kWindowClass;
  // No class icon, cursor or brush: the window's icon is set per window, and
  // its web view covers the whole client area.
  if (!RegisterClassExW(&wc)) return unexpected(os_failure("cannot register the window class"));
  shell->class_registered_ = true;

  shell->bridge_ =
      std::make_unique<CallBridge>(shell->definition_.authority, shell->builder_.invocation_key, bridge_endpoints());
  // Installed means: a client library that loads. A registry entry left
  // behind by an uninstalled runtime, or a library that does not load,
  // leaves the runtime missing, and the window asks for it.
  shell->runtime_ = load_runtime_library(registry);
  if (shell->runtime_) {
    const auto folder = local_app_data_folder();
    if (auto data = user_data_folder(folder ? std::optional(to_utf8(*folder)) : std::nullopt,
                                     shell->definition_.settings.identity.identifier))
      shell->user_data_folder_ = to_wide(*data);
  }
  return shell;
}

Expected<void, ShellError> Win32Shell::open_window(const WindowSettings& w) {
  ShellWindow& win = windows_.emplace_back();
  win.shell = this;
  win.settings = &w;
  win.creation_dpi = primary_monitor_dpi().value_or(USER_DEFAULT_SCREEN_DPI);

  const PhysicalSize client = client_size_physical(w, scale_factor_from_dpi(win.creation_dpi));
  const DWORD style = window_style(w), ex_style = 0;
  RECT outer{0, 0, client.width, client.height};
  AdjustWindowRectEx(&outer, style, FALSE, ex_style);

  const std::wstring title = to_wide(w.title);
  HWND hwnd = CreateWindowExW(ex_style, kWindowClass, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                              outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), &win);
  if (!hwnd) {
    ShellError e = os_failure("cannot create the window \"" + w.label + "\"");
    windows_.pop_back();
    return unexpected(std::move(e));
  }
  win.created = true;

  if (definition_.default_window_icon) win.small_icon = icon_from_rgba(*definition_.default_window_icon);
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(win.small_icon.get()));
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, 0);
  apply_title_bar_theme(hwnd, w.theme);

  if (w.visible) ShowWindow(hwnd, w.focus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd);
  create_webview(win);
  return {};
}

void Win32Shell::create_webview(ShellWindow& win) {
  if (runtime_) {
    win.webview = std::make_shared<WindowWebView>(WebViewSetup{.window = win.hwnd,
                                                               .label = win.settings->label,
                                                               .settings = win.settings,
                                                               .address = page_address(win.settings->url, kAssetOrigin),
                                                               .user_data_folder = user_data_folder_,
                                                               .assets = &definition_.assets,
                                                               .bridge = bridge_.get()});
    // A failure destroys the window, and with it this record: nothing of
    // it is used after the start.
    const std::shared_ptr<WindowWebView> webview = win.webview;
    webview->start(*runtime_);
    return;
  }
  // The runtime is missing: ask for it, then give up the window whose web
  // view cannot exist. The dialog has no owner, so the user can close the
  // window under it, and window_destroyed then frees this record: only the
  // handle, taken before, may be used afterwards.
  const HWND hwnd = win.hwnd;
  show_runtime_missing_dialog();
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
}

void Win32Shell::run_event_loop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Shell::window_destroyed(ShellWindow* win) {
  windows_.remove_if([&](const ShellWindow& w) { return &w == win; });
  if (windows_.empty()) PostQuitMessage(0);
}

LRESULT CALLBACK Win32Shell::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* win = static_cast<ShellWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    win->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(win));
  }
  auto* win = reinterpret_cast<ShellWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!win) return DefWindowProcW(hwnd, message, wparam, lparam);  // before WM_NCCREATE, or after teardown

  switch (message) {
    case WM_GETMINMAXINFO: {
      const UINT dpi = window_dpi(hwnd, win->creation_dpi);
      if (auto min = min_client_size_physical(*win->settings, scale_factor_from_dpi(dpi))) {
        const RECT outer = outer_rect_for_dpi(RECT{0, 0, min->width, min->height},
                                              static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)),
                                              static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), dpi);
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        if (min->width > 0) info->ptMinTrackSize.x = outer.right - outer.left;
        if (min->height > 0) info->ptMinTrackSize.y = outer.bottom - outer.top;
      }
      return 0;
    }
    case WM_SETTINGCHANGE:
      if (is_color_setting_change(lparam)) apply_title_bar_theme(hwnd, win->settings->theme);
      break;
    // The web view fills the client area whatever changes it.
    case WM_SIZE:
    case WM_DPICHANGED:
      if (win->webview) win->webview->fit();
      break;
    case WM_ACTIVATE: {
      // The system gives the focus to the window itself first; from there
      // it goes on into the page, so that the page's controls take keys.
      const LRESULT r = DefWindowProcW(hwnd, message, wparam, lparam);
      if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(wparam) && win->webview) win->webview->focus();
      return r;
    }
    case WM_DESTROY:
      if (win->webview) win->webview->close();
      break;
    case WM_NCDESTROY: {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      win->hwnd = nullptr;
      LRESULT r = DefWindowProcW(hwnd, message, wparam, lparam);
      // A window that dies inside CreateWindowExW is open_window's to drop.
      if (win->created) win->shell->window_destroyed(win);
      return r;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace orvane::win32

namespace orvane {

Expected<std::unique_ptr<ShellBackend>, ShellError> create_backend(ShellBuilder&& builder, AppDefinition&& definition) {
  auto shell = win32::Win32Shell::create(std::move(builder), std::move(definition), &win32::read_registry_string);
  if (!shell) return unexpected(std::move(shell.error()));
  return std::unique_ptr<ShellBackend>(std::move(*shell));
}

}  // namespace orvane
