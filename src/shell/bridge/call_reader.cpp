#include "shell/bridge/call_reader.hpp"

#include <nlohmann/json.hpp>

#include <map>

#include "shell/bridge/wire.hpp"
#include "shell/percent.hpp"

namespace orvane::bridge {
namespace {

using nlohmann::json;

// Deeper messages are refused, which bounds what the reader keeps for them.
constexpr std::size_t kMaxDepth = 128;

Unexpected<ReadError> fail(std::string reason) { return unexpected(ReadError{400, std::move(reason)}); }

// The command is the whole path after the authority, without its leading
// "/", query or fragment.
Expected<std::string, ReadError> command_of(std::string_view uri) {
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

Expected<std::uint32_t, ReadError> callback_header(const WebRequest& request, std::string_view name) {
  auto value = find_header(request.headers, name);
  if (!value) return fail("missing " + std::string(name) + " header");
  auto number = parse_u32_decimal(*value);
  if (!number) return fail(std::string(name) + " header is not an unsigned 32-bit number");
  return *number;
}

std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The longest a part's name can be written: "callback" with every letter
// as a \u escape, in its quotes.
constexpr std::size_t kLongestPartName = 8 * 6 + 2;

// Finds where the values of a JSON text begin and end without decoding
// them, so that a big payload costs one pass over its bytes and no memory.
// Inside a value only strings and brackets are checked.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : s_(text) {}

  void space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool done() const { return i_ == s_.size(); }
  bool eat(char c) {
    space();
    if (!at(c)) return false;
    ++i_;
    return true;
  }

  // The text of the next value.
  Expected<std::string_view, ReadError> value() {
    space();
    const std::size_t start = i_;
    if (done()) return fail("the message is not JSON");
    const char c = s_[i_];
    if (c == '"') {
      if (!skip_string()) return fail("the message is not JSON");
    } else if (c == '{' || c == '[') {
      auto nested = skip_nested();
      if (!nested) return unexpected(std::move(nested.error()));
    } else {
      while (i_ < s_.size() && std::string_view(",:{}[]\" \t\n\r").find(s_[i_]) == std::string_view::npos) ++i_;
      if (i_ == start) return fail("the message is not JSON");
    }
    return s_.substr(start, i_ - start);
  }

 private:
  // From the opening quote to past the closing one.
  bool skip_string() {
    for (++i_; i_ < s_.size(); ++i_) {
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') ++i_;
    }
    return false;
  }

  // From an opening bracket to past its closing one. The message itself is
  // the first level.
  Expected<void, ReadError> skip_nested() {
    std::string closers;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '"') {
        if (!skip_string()) return fail("the message is not JSON");
        continue;
      }
      if (c == '{' || c == '[') {
        closers.push_back(c == '{' ? '}' : ']');
        if (closers.size() + 1 > kMaxDepth) return fail("the message is nested too deeply");
      } else if (c == '}' || c == ']') {
        if (closers.empty() || closers.back() != c) return fail("the message is not JSON");
        closers.pop_back();
        if (closers.empty()) {
          ++i_;
          return {};
        }
      }
      ++i_;
    }
    return fail("the message is not JSON");
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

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
  // The payload is not read: no command of this application takes one.
  call.headers = request.headers;
  return call;
}

Expected<MessageCall, ReadError> read_message_parts(std::string_view message) {
  Scanner scan(message);
  const auto not_json = [] { return fail("the message is not JSON"); };
  scan.space();
  if (!scan.at('{')) {
    // Only to say which fault it is; nothing of it is kept.
    if (json::accept(message)) return fail("the message is not a JSON object");
    return not_json();
  }
  std::map<std::string, std::string_view, std::less<>> parts;
  scan.eat('{');
  if (!scan.eat('}')) {
    while (true) {
      auto name = scan.value();
      if (!name) return unexpected(std::move(name.error()));
      if (!name->starts_with('"') || !scan.eat(':')) return not_json();
      auto value = scan.value();
      if (!value) return unexpected(std::move(value.error()));
      // Only the parts of a call are decoded; their names are short.
      if (name->size() <= kLongestPartName) {
        json decoded = json::parse(*name, nullptr, false);
        if (!decoded.is_string()) return not_json();
        parts[decoded.get<std::string>()] = *value;
      }
      if (scan.eat(',')) continue;
      if (scan.eat('}')) break;
      return not_json();
    }
  }
  scan.space();
  if (!scan.done()) return not_json();

  auto part = [&](const char* name) -> Expected<std::string_view, ReadError> {
    auto it = parts.find(name);
    if (it == parts.end()) return fail(std::string("missing \"") + name + "\"");
    return it->second;
  };
  auto text_part = [&](const char* name) -> Expected<std::string, ReadError> {
    auto raw = part(name);
    if (!raw) return unexpected(std::move(raw.error()));
    json p = json::parse(*raw, nullptr, false);
    if (p.is_discarded()) return not_json();
    if (!p.is_string()) return fail(std::string("\"") + name + "\" is not a string");
    return p.get<std::string>();
  };
  auto number_part = [&](const char* name) -> Expected<std::uint32_t, ReadError> {
    auto raw = part(name);
    if (!raw) return unexpected(std::move(raw.error()));
    json p = json::parse(*raw, nullptr, false);
    if (p.is_discarded()) return not_json();
    if (!p.is_number_unsigned() || p.get<std::uint64_t>() > 0xFFFFFFFFu)
      return fail(std::string("\"") + name + "\" is not an unsigned 32-bit number");
    return static_cast<std::uint32_t>(p.get<std::uint64_t>());
  };

  MessageCall m;
  auto cmd = text_part("cmd");
  if (!cmd) return unexpected(std::move(cmd.error()));
  auto callback = number_part("callback");
  if (!callback) return unexpected(std::move(callback.error()));
  auto error = number_part("error");
  if (!error) return unexpected(std::move(error.error()));
  // The payload is delimited, never decoded: no command of this
  // application takes one.
  auto payload = part("payload");
  if (!payload) return unexpected(std::move(payload.error()));
  auto options = part("options");
  if (!options) return unexpected(std::move(options.error()));
  if (!options->starts_with('{') && *options != "null") {
    if (json::accept(*options)) return fail("\"options\" is not an object");
    return not_json();
  }
  auto key = text_part("key");
  if (!key) return unexpected(std::move(key.error()));

  m.call.cmd = std::move(*cmd);
  m.call.callback = *callback;
  m.call.error = *error;
  m.call.key = std::move(*key);
  m.options = *options;
  return m;
}

Expected<std::vector<HttpHeader>, ReadError> message_headers(std::string_view options) {
  std::vector<HttpHeader> headers;
  json o = json::parse(options.begin(), options.end(), nullptr, /*allow_exceptions=*/false);
  if (o.is_discarded()) return fail("the message is not JSON");
  // The page's own headers (the channel number among them) ride in the
  // options on this channel.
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

Expected<InvokeCall, ReadError> read_message_call(std::string_view message) {
  auto m = read_message_parts(message);
  if (!m) return unexpected(std::move(m.error()));
  auto headers = message_headers(m->options);
  if (!headers) return unexpected(std::move(headers.error()));
  m->call.headers = std::move(*headers);
  return std::move(m->call);
}

}  // namespace orvane::bridge
