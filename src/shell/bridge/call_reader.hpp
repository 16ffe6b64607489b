// Reading a call off either channel. A call that cannot be read never
// reaches the check; the reason goes back to the page.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "portable/expected.hpp"
#include "shell/bridge/call_bridge.hpp"

namespace orvane {

// Why a call could not be read, and the status its request is answered with.
struct UnreadableCall {
  int status = 400;  // request channel only
  std::string reason;
};

// A POST to the call origin: the command in the path, key and callback
// numbers in headers, the payload as a JSON body (which is not read).
Expected<InvokeCall, UnreadableCall> read_request_call(const WebRequest& request);

// A JSON text with the parts cmd, callback, error, payload, options and key.
// Reading it checks the whole text's syntax and each part's kind, and
// decodes only what it takes to judge the call: the key and the two
// callback numbers. The command and the options are kept as written until
// the key is known to be right; the payload is only delimited.
struct MessageCall {
  std::string key;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string_view cmd;      // a JSON string, a view into the message
  std::string_view options;  // an object or null, a view into the message
};
Expected<MessageCall, UnreadableCall> read_message_parts(std::string_view message);

// The call itself: the command decoded, and the page's headers, which ride
// in the options on this channel.
InvokeCall message_call(MessageCall message);

}  // namespace orvane
