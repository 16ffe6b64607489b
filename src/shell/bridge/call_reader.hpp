// Reading a call off either channel. A call that cannot be read never
// reaches the check; the reason goes back to the page.
#pragma once
#include <string>
#include <string_view>

#include "platform/expected.hpp"
#include "shell/bridge/call_bridge.hpp"

namespace orvane::bridge {

struct ReadError {
  int status = 400;  // request channel only
  std::string reason;
};

// A POST to the call origin: the command in the path, key and callback
// numbers in headers, the payload as a JSON body.
Expected<InvokeCall, ReadError> read_request_call(const WebRequest& request);

// A JSON text with the parts cmd, callback, error, payload, options and key.
Expected<InvokeCall, ReadError> read_message_call(std::string_view message);

}  // namespace orvane::bridge
