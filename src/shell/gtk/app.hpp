// The Linux backend of the window shell: GTK 3 windows with a WebKitGTK web
// view each, the embedded-content origin as the custom scheme "app", and the
// call bridge's request channel as the CORS-enabled scheme "bridge".
#pragma once
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "portable/expected.hpp"
#include "platform/glib_owner.hpp"
#include "shell/bridge/call_bridge.hpp"
#include "shell/builder.hpp"
#include "shell/definition.hpp"
#include "shell/bridge/endpoints.hpp"
#include "shell/reload_limit.hpp"
#include "shell/run.hpp"

namespace orvane::gtk {

struct ShellWindow {
  std::string label;
  GtkWidget* window = nullptr;  // owned by GTK while it is shown
  WebKitWebView* webview = nullptr;
  GObjectOwner<WebKitUserContentManager> content;  // the view's own: its messages name it
  std::string address;  // the page it loads at start, and again after its content process ended
  ReloadLimit reloads = page_reload_limit();
};

class GtkShell : public ShellBackend {
 public:
  // Builds the application: display, web context, origins, bridge. Fails
  // when there is no display.
  static Expected<std::unique_ptr<GtkShell>, ShellError> create(ShellBuilder&& builder, AppDefinition&& definition);
  ~GtkShell() override;

  const AppDefinition& definition() const override { return definition_; }
  Expected<void, ShellError> open_window(const WindowSettings& settings) override;
  bool has_open_windows() const override { return !windows_.empty(); }
  void run_event_loop() override;

 private:
  GtkShell(ShellBuilder&& builder, AppDefinition&& definition);
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_call_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_call_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static void on_window_destroyed(GtkWidget* widget, gpointer self);
  static void on_web_process_terminated(WebKitWebView* webview, WebKitWebProcessTerminationReason, gpointer self);
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer);
  CallingWebview caller_of(WebKitWebView* webview) const;
  GObjectOwner<WebKitUserContentManager> content_manager();

  ShellBuilder builder_;
  AppDefinition definition_;
  std::unique_ptr<CallBridge> bridge_;
  GObjectOwner<WebKitWebContext> context_;
  std::vector<ShellWindow> windows_;
  bool running_ = false;
};

}  // namespace orvane::gtk
