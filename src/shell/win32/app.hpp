// The Windows backend of the window shell: one top-level window per entry
// of the definition, each with a web view of the installed runtime, which
// the shell loads itself (webview2/). With the runtime missing the window
// shows the dialog that asks for it and goes again.
#pragma once
#include <windows.h>

#include <list>
#include <memory>
#include <optional>
#include <string>

#include "portable/expected.hpp"
#include "platform/win32_owner.hpp"
#include "shell/bridge/call_bridge.hpp"
#include "shell/builder.hpp"
#include "shell/definition.hpp"
#include "shell/run.hpp"
#include "shell/win32/webview.hpp"
#include "shell/win32/webview2/loader.hpp"
#include "shell/win32_rules/registry.hpp"

namespace orvane::win32 {

inline constexpr const wchar_t* kWindowClass = L"orvane-window";

class Win32Shell;

struct ShellWindow {
  Win32Shell* shell = nullptr;
  const WindowSettings* settings = nullptr;
  HWND hwnd = nullptr;
  bool created = false;  // CreateWindowExW has returned the window
  UINT creation_dpi = USER_DEFAULT_SCREEN_DPI;
  IconOwner small_icon;
  std::shared_ptr<WindowWebView> webview;  // shared with the runtime's pending steps, which hold it weakly
};

class Win32Shell : public ShellBackend {
 public:
  // Builds the application: COM on this thread, DPI awareness, the window
  // class, the call bridge and the runtime check (its client library
  // loaded, when there is one). Fails when COM refuses a single-threaded
  // apartment here, and when the class cannot be registered.
  static Expected<std::unique_ptr<Win32Shell>, ShellError> create(ShellBuilder&& builder, AppDefinition&& definition,
                                                                  const RegistryStringReader& registry);
  ~Win32Shell() override;

  const AppDefinition& definition() const override { return definition_; }
  Expected<void, ShellError> open_window(const WindowSettings& settings) override;
  bool has_open_windows() const override { return !windows_.empty(); }
  void run_event_loop() override;

 private:
  Win32Shell(ShellBuilder&& builder, AppDefinition&& definition);
  void create_webview(ShellWindow& window);
  void window_destroyed(ShellWindow* window);
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  ShellBuilder builder_;
  AppDefinition definition_;
  std::optional<RuntimeLibrary> runtime_;  // nothing: the runtime is missing
  std::optional<std::wstring> user_data_folder_;
  std::unique_ptr<CallBridge> bridge_;
  std::list<ShellWindow> windows_;  // stable addresses: each window points at its entry
  bool class_registered_ = false;
  bool com_initialised_ = false;
};

}  // namespace orvane::win32
