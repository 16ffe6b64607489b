#include "shell/bridge/call_reader.hpp"

#include <nlohmann/json.hpp>

#include "shell/bridge/wire.hpp"

namespace orvane::bridge {
namespace {

using nlohmann::json;

// Deeper payloads are refused: writing them out again recurses.
constexpr int kMaxDepth = 128;

Unexpected<ReadError> fail(std::string reason) { return unexpected(ReadError{400, std::move(reason)}); }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

// The command is the whole path after the authority, without its leading
// "/", query or fragment.
Expected<std::string, ReadError> command_of(std::string_view uri) {
  auto scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos) return fail("the call address has no scheme");
  std::string_view rest = uri.substr(scheme_end + 3);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return fail("the call address names no command");
  std::string_view path = rest.substr(slash + 1);
  path = path.substr(0, path.find_first_of("?#"));
  auto command = percent_decode(path);
  if (!command) return fail("the command name has a bad percent-escape");
  if (command->empty()) return fail("the call address names no command");
  return *command;
}

bool is_json_media_type(std::string_view content_type) {
  std::string_view media = content_type.substr(0, content_type.find(';'));
  while (!media.empty() && (media.back() == ' ' || media.back() == '\t')) media.remove_suffix(1);
  while (!media.empty() && (media.front() == ' ' || media.front() == '\t')) media.remove_prefix(1);
  return equals_ignore_case(media, "application/json");
}

Expected<std::uint32_t, ReadError> callback_header(const WebRequest& request, std::string_view name) {
  auto value = find_header(request.headers, name);
  if (!value) return fail("missing " + std::string(name) + " header");
  auto number = parse_u32_decimal(*value);
  if (!number) return fail(std::string(name) + " header is not an unsigned 32-bit number");
  return *number;
}

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

Expected<InvokeCall, ReadError> read_request_call(const WebRequest& request) {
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
  if (!content_type) return unexpected(ReadError{415, "the body has no content type"});
  if (!is_json_media_type(*content_type))
    return unexpected(ReadError{415, "unknown body content type (expected application/json)"});
  std::string body(request.body.begin(), request.body.end());
  if (!json::accept(body)) return fail("the body is not JSON");
  call.payload = std::move(body);
  call.options = "{}";
  call.headers = request.headers;
  return call;
}

Expected<InvokeCall, ReadError> read_message_call(std::string_view message) {
  bool too_deep = false;
  json::parser_callback_t depth_guard = [&](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth > kMaxDepth)
      too_deep = true;
    return !too_deep;
  };
  json m = json::parse(message.begin(), message.end(), depth_guard, /*allow_exceptions=*/false);
  if (too_deep) return fail("the message is nested too deeply");
  if (m.is_discarded()) return fail("the message is not JSON");
  if (!m.is_object()) return fail("the message is not a JSON object");

  auto part = [&](const char* name) -> const json* {
    auto it = m.find(name);
    return it == m.end() ? nullptr : &*it;
  };
  auto text_part = [&](const char* name) -> Expected<std::string, ReadError> {
    const json* p = part(name);
    if (!p) return fail(std::string("missing \"") + name + "\"");
    if (!p->is_string()) return fail(std::string("\"") + name + "\" is not a string");
    return p->get<std::string>();
  };
  auto number_part = [&](const char* name) -> Expected<std::uint32_t, ReadError> {
    const json* p = part(name);
    if (!p) return fail(std::string("missing \"") + name + "\"");
    if (!p->is_number_unsigned() || p->get<std::uint64_t>() > 0xFFFFFFFFu)
      return fail(std::string("\"") + name + "\" is not an unsigned 32-bit number");
    return static_cast<std::uint32_t>(p->get<std::uint64_t>());
  };

  InvokeCall call;
  auto cmd = text_part("cmd");
  if (!cmd) return unexpected(std::move(cmd.error()));
  auto callback = number_part("callback");
  if (!callback) return unexpected(std::move(callback.error()));
  auto error = number_part("error");
  if (!error) return unexpected(std::move(error.error()));
  const json* payload = part("payload");
  if (!payload) return fail("missing \"payload\"");
  const json* options = part("options");
  if (!options) return fail("missing \"options\"");
  if (!options->is_object() && !options->is_null()) return fail("\"options\" is not an object");
  auto key = text_part("key");
  if (!key) return unexpected(std::move(key.error()));

  call.cmd = std::move(*cmd);
  call.callback = *callback;
  call.error = *error;
  call.payload = dump(*payload);
  call.options = dump(*options);
  call.key = std::move(*key);
  // The page's own headers (the channel number among them) ride in the
  // options on this channel.
  if (options->is_object())
    if (auto h = options->find("headers"); h != options->end() && h->is_object())
      for (const auto& [name, value] : h->items()) {
        if (value.is_string())
          call.headers.push_back({name, value.get<std::string>()});
        else if (value.is_number())
          call.headers.push_back({name, dump(value)});
      }
  return call;
}

}  // namespace orvane::bridge
