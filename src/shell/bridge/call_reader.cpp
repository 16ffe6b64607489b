#include "shell/bridge/call_reader.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>

#include "shell/bridge/json_scan.hpp"
#include "shell/bridge/wire.hpp"
#include "shell/percent.hpp"

namespace orvane {
namespace {

using nlohmann::json;

// Deeper messages are refused, which bounds what the reader keeps for them.
constexpr std::size_t kMaxDepth = 128;

Unexpected<UnreadableCall> fail(std::string reason) { return unexpected(UnreadableCall{400, std::move(reason)}); }

// The command is the whole path after the authority, without its leading
// "/", query or fragment.
Expected<std::string, UnreadableCall> command_of(std::string_view uri) {
  auto scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos) return fail("the call address has no scheme");
  std::string_view rest = uri.substr(scheme_end + 3);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return fail("the call address names no command");
  // An empty path after the "/" is the empty name, an application command
  // like any other.
  std::string_view path = rest.substr(slash + 1);
  path = path.substr(0, path.find_first_of("?#"));
  auto command = percent_decode(path, BadEscape::fail);
  if (!command) return fail("the command name has a bad percent-escape");
  return *command;
}

bool is_json_media_type(std::string_view content_type) {
  std::string_view media = content_type.substr(0, content_type.find(';'));
  while (!media.empty() && (media.back() == ' ' || media.back() == '\t')) media.remove_suffix(1);
  while (!media.empty() && (media.front() == ' ' || media.front() == '\t')) media.remove_prefix(1);
  return equals_ignore_case(media, "application/json");
}

Expected<std::uint32_t, UnreadableCall> callback_header(const WebRequest& request, std::string_view name) {
  auto value = find_header(request.headers, name);
  if (!value) return fail("missing " + std::string(name) + " header");
  auto number = parse_u32_decimal(*value);
  if (!number) return fail(std::string(name) + " header is not an unsigned 32-bit number");
  return *number;
}

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The parts of a message, in the order their faults are reported.
enum Part : std::size_t { kCmd, kCallback, kError, kPayload, kOptions, kKey, kPartCount };
constexpr std::string_view kPartNames[] = {"cmd", "callback", "error", "payload", "options", "key"};
static_assert(std::size(kPartNames) == kPartCount, "a name for each part");

// The longest a part's name can be written: "callback" with every letter
// as a \u escape, in its quotes.
constexpr std::size_t kLongestPartName = 8 * 6 + 2;

// Where each part's value lies in the message; empty for a part it lacks
// (no value is written with no characters).
using MessageParts = std::array<std::string_view, kPartCount>;

// The first step: the whole message's syntax is checked on the way, and
// nothing is decoded but those member names that are short enough to be
// a part's.
Expected<MessageParts, UnreadableCall> find_parts(std::string_view message) {
  MessageParts parts;
  const auto note = [&](std::string_view name, std::string_view value) {
    if (name.size() > kLongestPartName) return;
    const std::string decoded = decode_json_string(name);
    // A part written twice is the later one, as a JSON parser reads it.
    for (std::size_t k = 0; k < kPartCount; ++k)
      if (decoded == kPartNames[k]) parts[k] = value;
  };
  switch (scan_json(message, kMaxDepth, note)) {
    case JsonSyntax::not_json: return fail("the message is not JSON");
    case JsonSyntax::too_deep: return fail("the message is nested too deeply");
    case JsonSyntax::ok: break;
  }
  if (message[message.find_first_not_of(" \t\n\r")] != '{') return fail("the message is not a JSON object");
  return parts;
}

// The second step looks at each part's kind, in order. The first fault is
// the one reported: from then on every part reads as empty and nothing
// more is looked at.
class CallBuilder {
 public:
  explicit CallBuilder(const MessageParts& parts) : parts_(parts) {}

  std::string_view any(Part part) {
    if (fault_) return {};
    if (parts_[part].empty()) fault_ = UnreadableCall{400, "missing \"" + std::string(kPartNames[part]) + "\""};
    return parts_[part];
  }
  std::string_view string(Part part) {
    const std::string_view text = any(part);
    if (!text.empty() && text.front() != '"') wrong(part, "a string");
    return text;
  }
  // The syntax is checked already, so digits alone are a JSON integer
  // with no sign, fraction or exponent.
  std::uint32_t u32(Part part) {
    const std::string_view text = any(part);
    const auto number = parse_u32_decimal(text);
    if (!text.empty() && !number) wrong(part, "an unsigned 32-bit number");
    return number.value_or(0);
  }
  std::string_view object_or_null(Part part) {
    const std::string_view text = any(part);
    if (!text.empty() && text.front() != '{' && text != "null") wrong(part, "an object");
    return text;
  }

  const std::optional<UnreadableCall>& fault() const { return fault_; }

 private:
  void wrong(Part part, std::string_view kind) {
    // Appended piece by piece: mingw's g++ 12 warns of an overlapping copy
    // (a false one) when the text starts as a one-character literal plus.
    std::string reason = "\"";
    reason += kPartNames[part];
    reason += "\" is not ";
    reason += kind;
    fault_ = UnreadableCall{400, std::move(reason)};
  }

  const MessageParts& parts_;
  std::optional<UnreadableCall> fault_;
};

Expected<MessageCall, UnreadableCall> build_call(const MessageParts& parts) {
  CallBuilder part(parts);
  MessageCall m;
  m.cmd = part.string(kCmd);
  m.callback = part.u32(kCallback);
  m.error = part.u32(kError);
  // The payload is delimited, never decoded: no command of this
  // application takes one.
  part.any(kPayload);
  m.options = part.object_or_null(kOptions);
  const std::string_view key = part.string(kKey);
  if (part.fault()) return unexpected(*part.fault());
  m.key = decode_json_string(key);
  return m;
}

// The page's own headers (the channel number among them) ride in the
// options on this channel; entries that are neither texts nor numbers are
// passed over. The options' syntax was checked with the whole message.
std::vector<HttpHeader> option_headers(std::string_view options) {
  std::vector<HttpHeader> headers;
  const json o = json::parse(options.begin(), options.end(), nullptr, /*allow_exceptions=*/false);
  if (o.is_object())
    if (auto h = o.find("headers"); h != o.end() && h->is_object())
      for (const auto& [name, value] : h->items()) {
        if (value.is_string())
          headers.push_back({name, value.get<std::string>()});
        else if (value.is_number())
          headers.push_back({name, dump(value)});
      }
  return headers;
}

}  // namespace

Expected<InvokeCall, UnreadableCall> read_request_call(const WebRequest& request) {
  InvokeCall call;
  auto command = command_of(request.uri);
  if (!command) return unexpected(std::move(command.error()));
  call.cmd = std::move(*command);

  auto key = find_header(request.headers, kKeyHeader);
  if (!key) return fail("missing " + std::string(kKeyHeader) + " header");
  call.key = std::string(*key);

  auto callback = callback_header(request, kCallbackHeader);
  if (!callback) return unexpected(std::move(callback.error()));
  auto error = callback_header(request, kErrorHeader);
  if (!error) return unexpected(std::move(error.error()));
  call.callback = *callback;
  call.error = *error;

  auto content_type = find_header(request.headers, "Content-Type");
  if (!content_type) return unexpected(UnreadableCall{415, "the body has no content type"});
  if (!is_json_media_type(*content_type))
    return unexpected(UnreadableCall{415, "unknown body content type (expected application/json)"});
  // The payload is not read: no command of this application takes one.
  call.headers = request.headers;
  return call;
}

Expected<MessageCall, UnreadableCall> read_message_parts(std::string_view message) {
  auto parts = find_parts(message);
  if (!parts) return unexpected(std::move(parts.error()));
  return build_call(*parts);
}

InvokeCall message_call(MessageCall message) {
  InvokeCall call;
  call.cmd = decode_json_string(message.cmd);
  call.callback = message.callback;
  call.error = message.error;
  call.key = std::move(message.key);
  call.headers = option_headers(message.options);
  return call;
}

}  // namespace orvane
