// Reading a call off either channel. A call that cannot be read never
// reaches the check; the reason goes back to the page.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/expected.hpp"
#include "shell/bridge/call_bridge.hpp"

namespace orvane::bridge {

struct ReadError {
  int status = 400;  // request channel only
  std::string reason;
};

// A POST to the call origin: the command in the path, key and callback
// numbers in headers, the payload as a JSON body (which is not read).
Expected<InvokeCall, ReadError> read_request_call(const WebRequest& request);

// A JSON text with the parts cmd, callback, error, payload, options and key,
// read as far as the key check needs: every part but the payload, which is
// only delimited, and the options, whose text is kept for message_headers.
struct MessageCall {
  InvokeCall call;           // without its headers
  std::string_view options;  // a view into the message
};
Expected<MessageCall, ReadError> read_message_parts(std::string_view message);

// The page's headers, which ride in the options on this channel.
Expected<std::vector<HttpHeader>, ReadError> message_headers(std::string_view options);

// Both steps at once.
Expected<InvokeCall, ReadError> read_message_call(std::string_view message);

}  // namespace orvane::bridge
