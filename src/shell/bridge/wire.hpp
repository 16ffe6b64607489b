// The call bridge's wire names and the shapes of its answers, shared by the
// page script, the two channel readers and the check.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/call_bridge.hpp"

namespace orvane {

// The page script's public object and calling function.
inline constexpr std::string_view kInternalsObject = "__ORVANE_INTERNALS__";

// Request channel headers.
inline constexpr std::string_view kKeyHeader = "Orvane-Invoke-Key";
inline constexpr std::string_view kCallbackHeader = "Orvane-Callback";
inline constexpr std::string_view kErrorHeader = "Orvane-Error";
inline constexpr std::string_view kResponseHeader = "Orvane-Response";  // "ok" or "error"
// The channel number of the channel-data fetch command.
inline constexpr std::string_view kChannelHeader = "Orvane-Channel-Id";

// The attribute that marks an element of the page as the window's drag region.
inline constexpr std::string_view kDragRegionAttribute = "data-orvane-drag-region";

// The reserved channel module and its one command, which every page may call.
inline constexpr std::string_view kChannelModule = "__channel";
inline constexpr std::string_view kChannelFetchCommand = "plugin:__channel|fetch";

// An unsigned 32-bit decimal number, optionally with a leading "+".
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);

// A text as a JSON string; bytes that are not UTF-8 become U+FFFD.
std::string json_string(std::string_view text);

CallAnswer failure_answer(std::string_view text);

// Request channel: the answer the check gave, and the answer to a request
// that could not be read as a call.
WebResponse answer_response(const CallAnswer& answer, const BridgeEndpoints& endpoints);
WebResponse unreadable_response(int status, std::string_view reason, std::string_view why,
                                const BridgeEndpoints& endpoints);
// The answer to a CORS preflight.
WebResponse preflight_response(const WebRequest& request, const BridgeEndpoints& endpoints);

// Message channel: the script that runs the page's success or failure
// callback, and the one that reports an unreadable message.
std::string answer_script(const InvokeCall& call, const CallAnswer& answer);
std::string unreadable_script(std::string_view why);

}  // namespace orvane
