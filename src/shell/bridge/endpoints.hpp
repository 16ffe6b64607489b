// Where each window backend serves the page and takes page-to-native calls,
// in one place without a toolkit header, so that the bridge's tests, fuzz
// target and benchmarks run over every backend's set.
#pragma once
#include "shell/bridge/call_bridge.hpp"

// GTK: WebKitGTK cannot intercept http, so the embedded content is a custom
// scheme, and the call bridge's request channel a second, CORS-enabled one.
// Messages arrive at a named script message handler.
namespace orvane::gtk {

inline constexpr const char* kAssetScheme = "app";
inline constexpr const char* kAssetOrigin = "app://localhost";
inline constexpr const char* kCallScheme = "bridge";
inline constexpr const char* kCallOrigin = "bridge://localhost";
inline constexpr const char* kMessageHandler = "orvaneCall";

inline BridgeEndpoints bridge_endpoints() { return {kCallOrigin, kMessageHandler, kAssetOrigin}; }

}  // namespace orvane::gtk

// Win32: the web view asks the shell for every request whose address matches
// a filter, so both origins are plain http hosts under localhost, answered
// inside the request event; no request for them goes to the network. The
// message channel is the web view's own (chrome.webview.postMessage), which
// has no handler name.
namespace orvane::win32 {

inline constexpr const char* kAssetOrigin = "http://app.localhost";
inline constexpr const char* kCallOrigin = "http://bridge.localhost";
// "http://", the host's first label and a dot: the filters' wildcard then
// covers the rest of the host, any port, path and query.
inline constexpr const char* kAssetFilter = "http://app.*";
inline constexpr const char* kCallFilter = "http://bridge.*";

inline BridgeEndpoints bridge_endpoints() { return {kCallOrigin, "", kAssetOrigin}; }

}  // namespace orvane::win32
