// Where each window backend serves the page and takes page-to-native calls,
// in one place without a toolkit header, so that the bridge's tests, fuzz
// target and benchmarks run over every backend's set. Each set bears its
// backend's name.
#pragma once
#include "shell/bridge/call_bridge.hpp"

namespace orvane {

// GTK: WebKitGTK cannot intercept http, so the embedded content is a custom
// scheme, and the call bridge's request channel a second, CORS-enabled one.
// Messages arrive at a named script message handler.
struct GtkEndpoints {
  static constexpr const char* asset_scheme = "app";
  static constexpr const char* asset_origin = "app://localhost";
  static constexpr const char* call_scheme = "bridge";
  static constexpr const char* call_origin = "bridge://localhost";
  static constexpr const char* message_handler = "orvaneCall";

  static BridgeEndpoints bridge() { return {call_origin, message_handler, asset_origin}; }
};

// Win32: the web view asks the shell for every request whose address matches
// a filter, so both origins are plain http hosts under localhost, answered
// inside the request event; no request for them goes to the network. The
// message channel is the web view's own (chrome.webview.postMessage), which
// has no handler name.
struct Win32Endpoints {
  static constexpr const char* asset_origin = "http://app.localhost";
  static constexpr const char* call_origin = "http://bridge.localhost";
  // "http://", the host's first label and a dot: the filters' wildcard then
  // covers the rest of the host, any port, path and query.
  static constexpr const char* asset_filter = "http://app.*";
  static constexpr const char* call_filter = "http://bridge.*";

  static BridgeEndpoints bridge() { return {call_origin, "", asset_origin}; }
};

}  // namespace orvane
