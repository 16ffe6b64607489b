#include "shell/win32/runtime_dialog.hpp"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "platform/win32.hpp"
#include "shell/win32_rules/webview_runtime.hpp"

namespace orvane::win32 {
namespace {

// The link leaves the dialog open; the system opens the address with the
// default verb of its handler, which need not be "open".
HRESULT CALLBACK on_dialog_event(HWND, UINT message, WPARAM, LPARAM lparam, LONG_PTR) {
  if (message == TDN_HYPERLINK_CLICKED && lparam)
    ShellExecuteW(nullptr, nullptr, reinterpret_cast<LPCWSTR>(lparam), nullptr, nullptr, SW_SHOWNORMAL);
  return S_OK;
}

}  // namespace

void show_runtime_missing_dialog() {
  const std::wstring title = to_wide(kRuntimeMissingTitle);
  const std::wstring text = to_wide(runtime_missing_text());
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = nullptr;
  config.hInstance = GetModuleHandleW(nullptr);
  // Without a Cancel button, Escape and the close box need the cancellation
  // flag. Wine 8's task dialog takes no Escape even so; its close box works.
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszContent = text.c_str();
  config.pfCallback = on_dialog_event;
  (void)TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace orvane::win32
