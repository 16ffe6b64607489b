// The page-to-native call bridge: the script the shell adds to every page,
// the two channels a call arrives on, and the check every call passes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/authority.hpp"
#include "shell/http.hpp"

namespace orvane {

// The web view a call comes from.
struct CallingWebview {
  std::string webview_label;
  std::string window_label;
  std::string url;  // the address of the page it shows
};

// One call, as read off either channel.
struct InvokeCall {
  // The payload and options are not carried: no command of this
  // application takes them (the options' headers are below).
  std::string cmd;  // full name: "plugin:window|toggle_maximize", or an app command
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string key;                  // the invocation key the page sent
  std::vector<HttpHeader> headers;  // the request headers (the channel number travels here)
};

// The call's answer: a success value or a failure text, as JSON text.
struct CallAnswer {
  bool ok = false;
  std::string json;
};

// Where the bridge script sends calls on this backend.
struct BridgeEndpoints {
  std::string call_origin;           // request channel, e.g. "bridge://localhost"
  std::string message_handler_name;  // message channel handler in the web view
  std::string local_origin;          // the embedded-content origin, e.g. "app://localhost"
};

class CallBridge {
 public:
  CallBridge(const PermissionAuthority& authority, std::string invocation_key, BridgeEndpoints endpoints);

  // The script added to every page before the page's own script runs.
  std::string page_script() const;

  // The per-call check and dispatch; nothing when the call is dropped.
  std::optional<CallAnswer> permission_check(const InvokeCall& call, const CallingWebview& caller) const;

  // Request channel: nothing when the call is dropped unanswered.
  std::optional<WebResponse> handle_request(const WebRequest& request, const CallingWebview& caller) const;

  // Message channel: the script to run in the page (a callback or a console
  // error), or nothing when the call is dropped.
  std::optional<std::string> handle_message(std::string_view message, const CallingWebview& caller) const;

 private:
  const PermissionAuthority& authority_;
  std::string key_;
  BridgeEndpoints endpoints_;
};

}  // namespace orvane
