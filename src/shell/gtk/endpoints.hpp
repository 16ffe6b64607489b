// Where the GTK backend serves the page and takes page-to-native calls: the
// embedded content's custom scheme, the call bridge's CORS-enabled scheme,
// and the web view's message handler. No toolkit header here, so that the
// bridge's tests, fuzz target and benchmarks name the same endpoints.
#pragma once
#include "shell/bridge/call_bridge.hpp"

namespace orvane::gtk {

inline constexpr const char* kAssetScheme = "app";
inline constexpr const char* kAssetOrigin = "app://localhost";
inline constexpr const char* kCallScheme = "bridge";
inline constexpr const char* kCallOrigin = "bridge://localhost";
inline constexpr const char* kMessageHandler = "orvaneCall";

inline BridgeEndpoints bridge_endpoints() { return {kCallOrigin, kMessageHandler, kAssetOrigin}; }

}  // namespace orvane::gtk
