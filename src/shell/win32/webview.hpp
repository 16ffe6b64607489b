// One window's web view: made in two asynchronous steps (the environment,
// then the controller), set up, fitted to the client area, and closed with
// its window. It answers the view's requests to the shell's two origins and
// the page's messages.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/assets/asset_table.hpp"
#include "shell/bridge/call_bridge.hpp"
#include "shell/win32/webview2/com.hpp"
#include "shell/win32/webview2/loader.hpp"
#include "shell/window_settings.hpp"

namespace orvane::win32 {

// What the web view takes from the shell; all of it outlives the view.
struct WebViewSetup {
  HWND window = nullptr;
  std::string label;  // the window's; its one web view bears it too
  const WindowSettings* settings = nullptr;
  std::string address;  // the page it loads
  std::optional<std::wstring> user_data_folder;
  const AssetTable* assets = nullptr;
  CallBridge* bridge = nullptr;
};

class WindowWebView : public std::enable_shared_from_this<WindowWebView> {
 public:
  explicit WindowWebView(WebViewSetup setup) : setup_(std::move(setup)) {}
  ~WindowWebView() { close(); }
  WindowWebView(const WindowWebView&) = delete;
  WindowWebView& operator=(const WindowWebView&) = delete;

  // Asks the runtime for the environment. When it refuses at once, or a
  // later step fails, the view writes its one line and destroys the window.
  void start(const RuntimeLibrary& runtime);

  // The controller takes the window's whole client area; before it exists
  // there is nothing to fit.
  void fit();
  // The keyboard focus goes into the page.
  void focus();
  // Closes the controller and lets go of every interface, once; a step
  // still under way finds the view closed and keeps nothing it is given.
  void close();

 private:
  HRESULT environment_ready(HRESULT result, webview2::Environment* environment);
  HRESULT controller_ready(HRESULT result, webview2::Controller* controller);
  void set_up();
  void navigate();
  void fail(const char* step, HRESULT result);
  HRESULT on_request(webview2::WebView* sender, webview2::WebResourceRequestedEventArgs* args);
  HRESULT on_message(webview2::WebView* sender, webview2::WebMessageReceivedEventArgs* args);

  WebViewSetup setup_;
  bool closed_ = false;
  bool navigated_ = false;
  // Acquired in this order, let go of in the other.
  webview2::Com<webview2::Environment> environment_;
  webview2::Com<webview2::Controller> controller_;
  webview2::Com<webview2::WebView> webview_;
};

}  // namespace orvane::win32
