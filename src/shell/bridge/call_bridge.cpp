#include "shell/bridge/call_bridge.hpp"

#include "platform/os.hpp"
#include "shell/acl/access.hpp"
#include "shell/bridge/call_reader.hpp"
#include "shell/bridge/wire.hpp"

namespace orvane {
namespace {

// Compares every byte of our key whatever the page sent, so the time taken
// says nothing about how much of a guess was right.
bool same_key(std::string_view sent, std::string_view ours) {
  unsigned diff = sent.size() != ours.size() ? 1u : 0u;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const unsigned char a = i < sent.size() ? static_cast<unsigned char>(sent[i]) : 0;
    diff |= a ^ static_cast<unsigned char>(ours[i]);
  }
  return diff == 0;
}

// The page's address lies on the origin when it is the origin itself or
// goes on with a path, query or fragment ("app://localhost.example" does not).
bool on_origin(std::string_view url, std::string_view origin) {
  if (origin.empty() || url.size() < origin.size() || !equals_ignore_case(url.substr(0, origin.size()), origin))
    return false;
  if (url.size() == origin.size()) return true;
  const char next = url[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

struct CommandName {
  bool builtin = false;
  std::string_view module;
  std::string_view command;  // empty for a built-in name without "|"
};

CommandName classify(std::string_view full) {
  constexpr std::string_view kPrefix = "plugin:";
  if (!full.starts_with(kPrefix)) return {};
  std::string_view rest = full.substr(kPrefix.size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos) return {true, rest, {}};
  return {true, rest.substr(0, bar), rest.substr(bar + 1)};
}

// Nothing in this application queues data for a page-side channel, so a
// well-formed fetch finds nothing.
CallAnswer channel_fetch(const InvokeCall& call) {
  auto header = find_header(call.headers, kChannelHeader);
  if (!header || !parse_u32_decimal(*header)) return failure_answer("missing channel id header");
  return failure_answer("data not found");
}

// The shell's modules carry out no native operation for a page in this
// application; the channel module is the only one that answers.
CallAnswer dispatch_builtin(const CommandName& name, const InvokeCall& call) {
  if (name.module == kChannelModule && name.command == "fetch") return channel_fetch(call);
  return failure_answer("Command " + std::string(name.command) + " not found");
}

}  // namespace

CallBridge::CallBridge(const PermissionAuthority& authority, std::string invocation_key, BridgeEndpoints endpoints)
    : authority_(authority), key_(std::move(invocation_key)), endpoints_(std::move(endpoints)) {}

std::optional<CallAnswer> CallBridge::permission_check(const InvokeCall& call, const CallingWebview& caller) const {
  if (!same_key(call.key, key_)) {
    write_stderr("orvane: dropped a page-to-native call with a wrong invocation key\n");
    return std::nullopt;
  }
  const CallerIdentity who{.window_label = caller.window_label,
                           .webview_label = caller.webview_label,
                           .local = on_origin(caller.url, endpoints_.local_origin),
                           .url = caller.url};
  // No lock around the lookup: the authority is never changed after it is
  // built, and every call is checked on the thread that runs the windows.
  const bool access = has_access(authority_, call.cmd, who);
  const bool governed = authority_.app_commands_governed();
  const CommandName name = classify(call.cmd);
  if ((name.builtin || governed) && call.cmd != kChannelFetchCommand && !access)
    return failure_answer("Command " + call.cmd + " not allowed by ACL");
  if (name.builtin) return dispatch_builtin(name, call);
  // The application registers no command handler of its own.
  return failure_answer("Command " + call.cmd + " not found");
}

std::optional<WebResponse> CallBridge::handle_request(const WebRequest& request, const CallingWebview& caller) const {
  if (equals_ignore_case(request.method, "OPTIONS")) return preflight_response(request, endpoints_);
  if (!equals_ignore_case(request.method, "POST"))
    return unreadable_response(405, "Method Not Allowed", "calls are sent with POST", endpoints_);
  auto call = read_request_call(request);
  if (!call)
    return unreadable_response(call.error().status,
                               call.error().status == 415 ? "Unsupported Media Type" : "Bad Request",
                               "cannot read the call: " + call.error().reason, endpoints_);
  auto answer = permission_check(*call, caller);
  if (!answer) return std::nullopt;
  return answer_response(*answer, endpoints_);
}

std::optional<std::string> CallBridge::handle_message(std::string_view message, const CallingWebview& caller) const {
  auto read = read_message_parts(message);
  if (!read) return unreadable_script("cannot read the call: " + read.error().reason);
  // Only a call that will not be dropped has its command and options
  // decoded; a dropped one costs no more than the reading.
  InvokeCall call;
  if (same_key(read->key, key_))
    call = message_call(std::move(*read));
  else
    call.key = std::move(read->key);
  auto answer = permission_check(call, caller);
  if (!answer) return std::nullopt;
  return answer_script(call, *answer);
}

}  // namespace orvane
