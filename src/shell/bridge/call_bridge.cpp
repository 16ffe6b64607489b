#include "shell/bridge/call_bridge.hpp"

namespace orvane {

CallBridge::CallBridge(const PermissionAuthority& authority, std::string invocation_key, BridgeEndpoints endpoints)
    : authority_(authority), key_(std::move(invocation_key)), endpoints_(std::move(endpoints)) {}

std::string CallBridge::page_script() const { return {}; }

std::optional<CallAnswer> CallBridge::permission_check(const InvokeCall&, const CallingWebview&) { return std::nullopt; }

std::optional<WebResponse> CallBridge::handle_request(const WebRequest&, const CallingWebview&) { return std::nullopt; }

std::optional<std::string> CallBridge::handle_message(std::string_view, const CallingWebview&) { return std::nullopt; }

}  // namespace orvane
