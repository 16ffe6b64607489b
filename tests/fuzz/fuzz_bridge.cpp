// Calls from the fuzzer, through both channel readers and the permission
// check, with the application's empty permission set.
//
// Input: read with FuzzedDataProvider, which takes numbers and flags from
// the end and texts from the front. The last byte picks the channel
// (request, message as text or as parts, or the check itself), the one
// before it whether the caller is the local page (its lowest bit) and
// which backend's endpoints the bridge has (the next bit); the rest is that
// channel's parts. For a message as text, the rest is the message. The two
// bytes "@K" anywhere in a part stand for the real invocation key, so that
// calls get past the key as well as being dropped at it.
//
// seeds/fuzz_bridge/ holds messages and requests a byte or two away from
// the faults that matter, in this layout.
#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/os.hpp"
#include "shell/bridge/call_bridge.hpp"
#include "shell/bridge/call_reader.hpp"
#include "shell/bridge/json_scan.hpp"
#include "shell/bridge/wire.hpp"
#include "shell/bridge/endpoints.hpp"

namespace {

const std::string kKey = "Zx3!Q.w:9+rT=^0bH&kL";  // 20 characters of the Z85 alphabet

std::string g_stderr;  // what the bridge wrote for this input

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_bridge: %s\n", what);
    std::abort();
  }
}

std::string with_key(std::string text) {
  for (auto at = text.find("@K"); at != std::string::npos; at = text.find("@K", at + kKey.size()))
    text.replace(at, 2, kKey);
  return text;
}

std::string part(FuzzedDataProvider& in, std::size_t max) { return with_key(in.ConsumeRandomLengthString(max)); }

std::vector<orvane::HttpHeader> headers(FuzzedDataProvider& in) {
  static const char* names[] = {"Orvane-Invoke-Key",
                                "Orvane-Callback",
                                "Orvane-Error",
                                "Orvane-Channel-Id",
                                "Content-Type",
                                "content-type",
                                "Access-Control-Request-Headers"};
  std::vector<orvane::HttpHeader> out;
  const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 8);
  for (std::size_t i = 0; i < n; ++i) {
    std::string name =
        in.ConsumeBool() ? names[in.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1)] : part(in, 32);
    out.push_back({std::move(name), part(in, 64)});
  }
  return out;
}

// A message with each of its parts absent, a string, a number or raw text,
// so that well-formed messages are common.
std::string structured_message(FuzzedDataProvider& in) {
  static const char* parts[] = {"cmd", "callback", "error", "payload", "options", "key"};
  std::string m = "{";
  for (const char* name : parts) {
    std::string value;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: continue;
      case 1:
        value = nlohmann::json(in.ConsumeBool() ? kKey : part(in, 64))
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        break;
      case 2:
        value = in.ConsumeBool() ? std::to_string(in.ConsumeIntegral<std::uint32_t>())
                                 : std::to_string(in.ConsumeIntegral<std::int64_t>());
        break;
      default: value = part(in, 64); break;
    }
    if (m.size() > 1) m += ',';
    m += std::string("\"") + name + "\":" + value;
  }
  return m + "}";
}

// What the message says as a parser reads it into a tree: the call, or
// nothing when it lacks a part or one is of the wrong kind.
std::optional<orvane::InvokeCall> call_in_tree(const nlohmann::json& m) {
  using nlohmann::json;
  const auto u32 = [](const json& v) { return v.is_number_unsigned() && v.get<std::uint64_t>() <= 0xFFFFFFFFu; };
  if (!m.is_object()) return std::nullopt;
  for (const char* part : {"cmd", "callback", "error", "payload", "options", "key"})
    if (!m.contains(part)) return std::nullopt;
  const json &cmd = m["cmd"], &options = m["options"], &key = m["key"];
  if (!cmd.is_string() || !u32(m["callback"]) || !u32(m["error"]) || !(options.is_object() || options.is_null()) ||
      !key.is_string())
    return std::nullopt;
  orvane::InvokeCall call;
  call.cmd = cmd.get<std::string>();
  call.callback = m["callback"].get<std::uint32_t>();
  call.error = m["error"].get<std::uint32_t>();
  call.key = key.get<std::string>();
  if (options.is_object() && options.contains("headers") && options["headers"].is_object())
    for (const auto& [name, value] : options["headers"].items())
      if (value.is_string() || value.is_number())
        call.headers.push_back({name, value.is_string()
                                          ? value.get<std::string>()
                                          : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
  return call;
}

// The reader's verdict on a message agrees with a parser's: on the syntax
// (within the depth limit; a byte-order mark or a zero byte, where the
// parser stops, are refused), and on the call it finds in a readable one.
void check_reading(const std::string& message) {
  using orvane::bridge::JsonSyntax;
  const JsonSyntax syntax = orvane::bridge::scan_json(message, 128);
  const bool refused = message.starts_with("\xEF\xBB\xBF") || message.find('\0') != std::string::npos;
  if (syntax != JsonSyntax::too_deep)
    check((syntax == JsonSyntax::ok) == (!refused && nlohmann::json::accept(message)),
          "the reader and the parser disagree on the syntax");
  auto read = orvane::bridge::read_message_call(message);
  if (syntax == JsonSyntax::too_deep) {
    check(!read && read.error().reason == "the message is nested too deeply", "a message nested too deeply was read");
    return;
  }
  if (syntax != JsonSyntax::ok) {
    check(!read && read.error().reason == "the message is not JSON", "a message that is not JSON was read");
    return;
  }
  const auto expected = call_in_tree(nlohmann::json::parse(message));
  check(read.has_value() == expected.has_value(), "the reader and the parser disagree on the parts");
  if (read)
    check(read->cmd == expected->cmd && read->callback == expected->callback && read->error == expected->error &&
              read->key == expected->key && read->headers == expected->headers,
          "the reader found another call than the parser");
}

std::size_t lines(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

}  // namespace

// The bridge's one report: collected here instead of written, and checked.
void orvane::write_stderr(std::string_view text) { g_stderr.append(text); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  static const PermissionAuthority authority(build_permission_catalogue(), PermissionSet{});
  static CallBridge gtk_bridge(authority, kKey, gtk::bridge_endpoints());
  static CallBridge win32_bridge(authority, kKey, win32::bridge_endpoints());
  g_stderr.clear();

  FuzzedDataProvider in(data, size);
  const int channel = in.ConsumeIntegralInRange<int>(0, 3);
  const auto caller_byte = in.ConsumeIntegral<std::uint8_t>();
  const BridgeEndpoints endpoints = caller_byte & 2 ? win32::bridge_endpoints() : gtk::bridge_endpoints();
  CallBridge& bridge = caller_byte & 2 ? win32_bridge : gtk_bridge;
  const CallingWebview caller{"main", "main", caller_byte & 1 ? endpoints.local_origin + "/index.html" : part(in, 64)};
  bool answered = false;

  if (channel == 0) {
    WebRequest request;
    request.method = in.ConsumeBool() ? "POST" : part(in, 8);
    request.uri = endpoints.call_origin + "/" + part(in, 128);
    request.headers = headers(in);
    request.body = in.ConsumeRemainingBytes<std::uint8_t>();
    auto response = bridge.handle_request(request, caller);
    answered = response.has_value();
    if (response && response->status != 204) {
      auto kind = response->header(bridge::kResponseHeader);
      check(kind == "ok" || kind == "error", "an answer without its kind");
      check(kind == "error", "a call succeeded with nothing granted");
      check(nlohmann::json::accept(response->body.begin(), response->body.end()), "an answer body that is not JSON");
      check(response->header("Access-Control-Allow-Origin") == endpoints.local_origin,
            "an answer the page cannot read");
    }
    // The reader on its own agrees with what reached the check.
    if (auto call = bridge::read_request_call(request); call && equals_ignore_case(request.method, "POST"))
      check(answered == (call->key == kKey), "a readable call was dropped with the right key, or answered without it");
  } else if (channel == 1 || channel == 3) {
    const std::string message = channel == 3 ? structured_message(in) : with_key(in.ConsumeRemainingBytesAsString());
    auto script = bridge.handle_message(message, caller);
    answered = script.has_value();
    if (script)
      check(script->starts_with("window.__ORVANE_INTERNALS__.runCallback(") || script->starts_with("console.error("),
            "a message answered with an unknown script");
    check_reading(message);
    if (auto call = bridge::read_message_call(message); call)
      check(answered == (call->key == kKey),
            "a readable message was dropped with the right key, or answered without it");
    else
      check(answered, "an unreadable message got no answer");
  } else {
    InvokeCall call;
    call.cmd = part(in, 128);
    call.key = in.ConsumeBool() ? kKey : part(in, 40);
    call.headers = headers(in);
    call.callback = in.ConsumeIntegral<std::uint32_t>();
    call.error = in.ConsumeIntegral<std::uint32_t>();
    auto answer = bridge.permission_check(call, caller);
    answered = answer.has_value();
    check(answered == (call.key == kKey), "the key decided wrongly");
    if (answer) {
      check(!answer->ok, "a call succeeded with nothing granted");
      auto text = nlohmann::json::parse(answer->json, nullptr, false);
      check(text.is_string(), "a failure that is not a JSON string");
    }
  }

  // A drop leaves exactly one line, and no line ever shows the key.
  check(lines(g_stderr) == (answered ? 0u : 1u), "a drop without its one line, or a line without a drop");
  check(g_stderr.find(kKey) == std::string::npos, "the key reached standard error");
  return 0;
}
