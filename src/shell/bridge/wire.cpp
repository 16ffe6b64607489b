/*
 * Builds what goes back to a page on either channel of the call bridge. Request-channel answers
 * are HTTP responses with a JSON body, a header saying "ok" or "error", and CORS headers, and the
 * page's settle reads that header to choose its callback. Message-channel answers are scripts that
 * call runCallback with the success or failure id of the call. Small helpers parse unsigned
 * decimal numbers and quote text as a JSON string.
 */
#include "shell/bridge/wire.hpp"

#include <nlohmann/json.hpp>

namespace orvane {

// A single optional "+" is dropped; "+" alone, "-5", "1.0" and the empty text give nullopt.
// Leading zeros are accepted, so "007" gives 7.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so value stays at most 0xFFFFFFFF before it is multiplied and the
    // 64-bit arithmetic cannot overflow: "4294967295" is accepted, while "4294967296" fails at its
    // last digit.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string json_string(std::string_view text) {
  // Compact output (indent -1) with non-ASCII left as UTF-8 (ensure_ascii false); the replace
  // handler turns invalid UTF-8 into U+FFFD instead of throwing.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The text becomes a JSON string, so the page's error callback receives it as a string.
CallAnswer failure_answer(std::string_view text) { return CallAnswer{.ok = false, .json = json_string(text)}; }

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The page lives on the local origin; these let its script read the answer
// and the header that says which kind it is.
void add_cors(WebResponse& r, const BridgeEndpoints& endpoints) {
  r.headers.push_back({"Access-Control-Allow-Origin", endpoints.local_origin});
  // Without this header the page could not read the response header, kind would not equal "ok",
  // and every answer would go to the error callback.
  r.headers.push_back({"Access-Control-Expose-Headers", std::string(kResponseHeader)});
}

WebResponse json_response(int status, std::string reason, bool ok, std::string_view json,
                          const BridgeEndpoints& endpoints) {
  WebResponse r;
  r.status = status;
  r.reason = std::move(reason);
  r.headers.push_back({std::string(kResponseHeader), ok ? "ok" : "error"});
  r.headers.push_back({"Content-Type", "application/json"});
  add_cors(r, endpoints);
  r.body = bytes_of(json);
  return r;
}

}  // namespace

WebResponse answer_response(const CallAnswer& answer, const BridgeEndpoints& endpoints) {
  // Always status 200, even for a failure; the page tells the two apart only by the response
  // header.
  return json_response(200, "OK", answer.ok, answer.json, endpoints);
}

WebResponse unreadable_response(int status, std::string_view reason, std::string_view why,
                                const BridgeEndpoints& endpoints) {
  // why is quoted as a JSON string, so the page parses it into a plain string and, the header
  // being "error", passes it to the failure callback.
  return json_response(status, std::string(reason), false, json_string(why), endpoints);
}

WebResponse preflight_response(const WebRequest& request, const BridgeEndpoints& endpoints) {
  WebResponse r;
  r.status = 204;
  r.reason = "No Content";
  add_cors(r, endpoints);
  r.headers.push_back({"Access-Control-Allow-Methods", "POST"});
  // The page may add headers of its own to a call (the channel number is
  // one); whatever it asks to send may be sent, the reader ignores the rest.
  std::string allowed = "Content-Type, " + std::string(kKeyHeader) + ", " + std::string(kCallbackHeader) + ", " +
                        std::string(kErrorHeader) + ", " + std::string(kChannelHeader);
  // A non-empty list from the browser is echoed as it was sent; an absent or empty one keeps the
  // default list.
  if (auto asked = find_header(request.headers, "Access-Control-Request-Headers"); asked && !asked->empty())
    allowed = std::string(*asked);
  r.headers.push_back({"Access-Control-Allow-Headers", allowed});
  return r;
}

std::string answer_script(const InvokeCall& call, const CallAnswer& answer) {
  // answer.json is inserted unquoted, so it has to be JSON text; for example, a successful answer
  // with callback 7 and json {"a":1} gives window.__ORVANE_INTERNALS__.runCallback(7, {"a":1});
  // and runCallback ignores an id that is no longer registered.
  return "window." + std::string(kInternalsObject) + ".runCallback(" +
         std::to_string(answer.ok ? call.callback : call.error) + ", " + answer.json + ");";
}

std::string unreadable_script(std::string_view why) {
  // The prefixed message goes through json_string, so any text in why stays inside the string
  // literal.
  return "console.error(" + json_string("orvane call bridge: " + std::string(why)) + ");";
}

}  // namespace orvane
