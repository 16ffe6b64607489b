/*
 * Tests how the bridge reads calls on its two channels, the request channel and the message
 * channel, over each backend's endpoints. Reading always comes before the key check. An unreadable
 * request gets an error response that states the reason, and an unreadable message gets a
 * console.error script. A readable call reaches the check, which either answers "Command x not
 * found" through error callback 12 or drops the call and writes kDropLine. Stderr is captured
 * around each call, so an empty capture shows that the check never ran.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "bridge_fixture.hpp"
#include "shell/bridge/call_reader.hpp"

using namespace orvane;
using namespace bridge_test;

// Each suite is instantiated once per backend by the macro, so every test runs once with the gtk
// endpoints and once with the win32 endpoints.
class BridgeMessage : public OverEndpoints {};
ORVANE_OVER_ENDPOINTS(BridgeMessage);
class BridgeRequest : public OverEndpoints {};
ORVANE_OVER_ENDPOINTS(BridgeRequest);

namespace {

// Names are compared without case, and every matching header is erased, so a lowercase copy is
// removed too.
void drop_header(WebRequest& r, std::string_view name) {
  std::erase_if(r.headers, [&](const HttpHeader& h) { return equals_ignore_case(h.name, name); });
}

// Dropping first leaves exactly one header of that name, appended after the others.
void set_header(WebRequest& r, std::string_view name, std::string value) {
  drop_header(r, name);
  r.headers.push_back({std::string(name), std::move(value)});
}

// The response to a request that could not be read: an error the page can
// read, stating the reason, and no trace of the check.
void expect_unreadable(Harness& h, const WebRequest& request, int status, std::string_view reason) {
  // Capture has to start before handle_request and be read after it. A dropped wrong-key call
  // writes a line here, so any output means the key check was reached.
  testing::internal::CaptureStderr();
  auto response = h.bridge.handle_request(request, h.page());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the check ran";
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, status);
  // The kind header tells the page this is an error, and the allow-origin header lets the local
  // page read a response that comes from the call origin.
  EXPECT_EQ(response->header(kResponseHeader), "error");
  EXPECT_EQ(response->header("Content-Type"), "application/json");
  EXPECT_EQ(response->header("Access-Control-Allow-Origin"), h.endpoints.local_origin);
  // Parsing without exceptions turns a non-JSON body into a discarded value, which fails the
  // is_string assertion instead of throwing.
  auto body = nlohmann::json::parse(body_text(*response), nullptr, false);
  ASSERT_TRUE(body.is_string()) << body_text(*response);
  EXPECT_NE(body.get<std::string>().find(reason), std::string::npos) << body.get<std::string>();
}

// The page's own message, with the text of one part written as given.
std::string message_with(const std::string& key, std::string_view part = {}, std::string_view text = {}) {
  // These are the default texts, in message order; the key goes through json_string so it comes
  // out as a quoted JSON string.
  const std::pair<std::string_view, std::string> parts[] = {{"cmd", "\"x\""},
                                                            {"callback", "11"},
                                                            {"error", "12"},
                                                            {"payload", "null"},
                                                            {"options", "{\"headers\":{}}"},
                                                            {"key", json_string(key)}};
  std::string m = "{";
  for (const auto& [name, value] : parts) {
    // A comma goes before every part but the first, since m holds more than "{" only after the
    // first part is written.
    if (m.size() > 1) m += ',';
    // The replacement text is inserted raw, so it can be malformed JSON. With the default empty
    // part no name matches, and the message is complete and valid: for example, "payload" with
    // "@@@" gives ...,"payload":@@@,...
    m += "\"" + std::string(name) + "\":" + (name == part ? std::string(text) : value);
  }
  return m + "}";
}

// Only the first character changes ('a' becomes 'b', anything else becomes 'a'), so the wrong key
// has the same length as the right one. The key must not be empty.
std::string wrong_key(std::string key) {
  key[0] = key[0] == 'a' ? 'b' : 'a';
  return key;
}

// What the message channel made of a message: the script it answered
// with (none for a drop) and what it wrote to standard error.
struct Outcome {
  // nullopt means the call was dropped without any answer.
  std::optional<std::string> script;
  std::string err;
};

Outcome send(Harness& h, const std::string& message) {
  testing::internal::CaptureStderr();
  auto script = h.bridge.handle_message(message, h.page());
  return {std::move(script), testing::internal::GetCapturedStderr()};
}

// Only a dropped wrong-key call writes this line, so seeing it proves the check ran.
constexpr std::string_view kDropLine = "orvane: dropped a page-to-native call with a wrong invocation key\n";

}  // namespace

TEST_P(BridgeRequest, UnreadableCallsAreAnsweredWithTheReason) {
  Harness h(endpoints());
  struct Case {
    const char* what;
    std::function<void(WebRequest&)> change;
    int status;
    const char* reason;
  };
  const std::string key = h.key;
  // Header and address faults give 400, content-type faults give 415, and a wrong method gives
  // 405. "4294967296" is 2^32, one more than the largest unsigned 32-bit value.
  const std::vector<Case> cases = {
      {"no key", [](WebRequest& r) { drop_header(r, kKeyHeader); }, 400, "missing Orvane-Invoke-Key header"},
      {"no callback", [](WebRequest& r) { drop_header(r, kCallbackHeader); }, 400, "missing Orvane-Callback header"},
      {"no error callback", [](WebRequest& r) { drop_header(r, kErrorHeader); }, 400, "missing Orvane-Error header"},
      {"callback not a number", [](WebRequest& r) { set_header(r, kCallbackHeader, "x"); }, 400,
       "Orvane-Callback header is not an unsigned 32-bit number"},
      {"callback too large", [](WebRequest& r) { set_header(r, kCallbackHeader, "4294967296"); }, 400,
       "Orvane-Callback header is not an unsigned 32-bit number"},
      {"error callback negative", [](WebRequest& r) { set_header(r, kErrorHeader, "-1"); }, 400,
       "Orvane-Error header is not an unsigned 32-bit number"},
      {"no content type", [](WebRequest& r) { drop_header(r, "Content-Type"); }, 415, "no content type"},
      {"text body", [](WebRequest& r) { set_header(r, "Content-Type", "text/plain"); }, 415,
       "unknown body content type"},
      {"octet body", [](WebRequest& r) { set_header(r, "Content-Type", "application/octet-stream"); }, 415,
       "unknown body content type"},
      {"no path", [&](WebRequest& r) { r.uri = h.endpoints.call_origin; }, 400, "names no command"},
      {"no scheme", [](WebRequest& r) { r.uri = "my_command"; }, 400, "no scheme"},
      {"bad escape", [&](WebRequest& r) { r.uri = h.endpoints.call_origin + "/a%zzb"; }, 400, "bad percent-escape"},
      {"cut escape", [&](WebRequest& r) { r.uri = h.endpoints.call_origin + "/a%4"; }, 400, "bad percent-escape"},
      {"GET", [](WebRequest& r) { r.method = "GET"; }, 405, "POST"},
  };
  // Each case starts from a fresh valid request, so the changes never pile up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WebRequest r = h.request("plugin:window|toggle_maximize", key);
    c.change(r);
    expect_unreadable(h, r, c.status, c.reason);
  }
}

// Reading comes first: a request that cannot be read is answered even when
// its key is wrong, and the check never sees it.
TEST_P(BridgeRequest, AnUnreadableCallWithAWrongKeyIsStillAnsweredAsUnreadable) {
  Harness h(endpoints());
  // The key is wrong, so if the check ran it would drop the request and write to stderr, which
  // expect_unreadable rejects.
  WebRequest r = h.request("my_command", "not the key");
  drop_header(r, kCallbackHeader);
  expect_unreadable(h, r, 400, "missing Orvane-Callback header");
}

TEST_P(BridgeRequest, WhatTheReaderAccepts) {
  Harness h(endpoints());
  // "(dropped)" stands for a null response, so a drop fails the comparison instead of
  // dereferencing nothing.
  auto answer = [&](WebRequest r) {
    auto response = h.bridge.handle_request(r, h.page());
    return response ? body_text(*response) : "(dropped)";
  };
  WebRequest r = h.request("my_command", h.key);
  // set_header also removes the original "Content-Type", so the only content type left is this
  // one, with a different case and a charset parameter.
  set_header(r, "content-type", "Application/JSON; charset=utf-8");
  // This answer shows the call was read and passed the key check; "my_command" is simply not in
  // the catalogue.
  EXPECT_EQ(answer(r), "\"Command my_command not found\"");

  r = h.request("my_command", h.key);
  // The query and fragment are not part of the command name.
  r.uri = h.endpoints.call_origin + "/my_command?x=1#y";
  EXPECT_EQ(answer(r), "\"Command my_command not found\"");

  // Header names in any case, as the web view may send them.
  r = h.request("plugin:__channel|fetch", h.key, {{"orvane-channel-id", "7"}});
  // Only the key header is renamed, here to lowercase; the channel-id header was already given in
  // lowercase.
  for (auto& hd : r.headers)
    if (hd.name == "Orvane-Invoke-Key") hd.name = "orvane-invoke-key";
  EXPECT_EQ(answer(r), "\"data not found\"");

  // A name that is not UTF-8 is answered, not thrown over.
  r = h.request("x", h.key);
  // Both escapes decode to bytes that are not valid UTF-8, and each one shows up as a three-byte
  // replacement sequence in the answer.
  r.uri = h.endpoints.call_origin + "/%FF%FE";
  EXPECT_EQ(answer(r), "\"Command \xEF\xBF\xBD\xEF\xBF\xBD not found\"");

  // The body is not read: the answer is the same whatever it holds.
  for (const std::string& body : std::vector<std::string>{"[1, \"two\", null]", "{x", "", std::string(1 << 20, '[')}) {
    r = h.request("my_command", h.key, {}, body);
    EXPECT_EQ(answer(r), "\"Command my_command not found\"") << body.substr(0, 20);
  }

  // The empty name is an application command, as on the message channel.
  r = h.request("", h.key);
  // The empty name still gets its "/", whereas the "no path" case, which has no slash at all, is
  // rejected.
  EXPECT_EQ(r.uri, h.endpoints.call_origin + "/");
  EXPECT_EQ(answer(r), "\"Command  not found\"");
  // On the message channel the same failure goes to error callback 12.
  EXPECT_EQ(h.bridge.handle_message(call_message("", h.key), h.page()),
            "window.__ORVANE_INTERNALS__.runCallback(12, \"Command  not found\");");
}

TEST_P(BridgeRequest, ReadCallCarriesEveryPart) {
  const Harness h(endpoints());
  WebRequest r = h.request("plugin:window|set_title", "KEY", {{"Orvane-Channel-Id", "3"}}, "{\"title\":\"x\"}");
  // read_request_call is called directly, without the bridge, so no key is compared and "KEY" is
  // read as it stands.
  auto call = read_request_call(r);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->cmd, "plugin:window|set_title");
  EXPECT_EQ(call->key, "KEY");
  EXPECT_EQ(call->callback, 11u);
  EXPECT_EQ(call->error, 12u);
  // find_header matches the header name regardless of its case.
  EXPECT_EQ(find_header(call->headers, "orvane-channel-id"), "3");
}

TEST_P(BridgeRequest, PreflightLetsTheLocalPageSendItsHeaders) {
  Harness h(endpoints());
  WebRequest r;
  r.method = "OPTIONS";
  r.uri = h.endpoints.call_origin + "/plugin%3Awindow%7Cclose";
  r.headers = {{"Origin", h.endpoints.local_origin},
               {"Access-Control-Request-Method", "POST"},
               {"Access-Control-Request-Headers", "content-type,orvane-callback,orvane-error,orvane-invoke-key"}};
  // Empty stderr shows that a preflight never reaches the key check, and it carries no key header.
  testing::internal::CaptureStderr();
  auto response = h.bridge.handle_request(r, h.page());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 204);
  EXPECT_TRUE(response->body.empty());
  EXPECT_EQ(response->header("Access-Control-Allow-Origin"), h.endpoints.local_origin);
  EXPECT_EQ(response->header("Access-Control-Allow-Methods"), "POST");
  // The allowed headers are the same list the request asked for. There is no kind header, because
  // a preflight is not a call answer.
  EXPECT_EQ(response->header("Access-Control-Allow-Headers"),
            "content-type,orvane-callback,orvane-error,orvane-invoke-key");
  EXPECT_FALSE(response->header(kResponseHeader));
}

TEST_P(BridgeRequest, SuccessAnswersCarryTheOkKind) {
  // A success answer passes its JSON text through unchanged as a 200 body.
  auto r = answer_response(CallAnswer{.ok = true, .json = "{\"v\":1}"}, endpoints());
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header(kResponseHeader), "ok");
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(body_text(r), "{\"v\":1}");
  InvokeCall call;
  call.callback = 5;
  call.error = 6;
  // A success runs the ok callback (5), whereas the failures in other tests run the error
  // callback.
  EXPECT_EQ(answer_script(call, CallAnswer{.ok = true, .json = "[1]"}),
            "window.__ORVANE_INTERNALS__.runCallback(5, [1]);");
}

// Reading comes first here too: a message that lacks a part or has one of
// the wrong kind is reported whatever key it carries.
TEST_P(BridgeMessage, UnreadableMessagesGoToTheConsole) {
  Harness h(endpoints());
  // Every case is run with both keys and must give the same report, because reading happens before
  // the key is looked at.
  for (const std::string& key : {h.key, wrong_key(h.key)}) {
    SCOPED_TRACE(key == h.key ? "the right key" : "a wrong key");
    auto full = message_json("my_command", key);
    std::vector<std::pair<std::string, std::string>> cases = {
        {"", "the message is not JSON"},
        {"not json", "the message is not JSON"},
        {"{\"cmd\":", "the message is not JSON"},
        {"[]", "the message is not a JSON object"},
        {"\"text\"", "the message is not a JSON object"},
    };
    for (const char* part : {"cmd", "callback", "error", "payload", "options", "key"}) {
      auto m = full;
      m.erase(part);
      // The reason sits inside a JS string literal in the script, so its quotes appear
      // backslash-escaped, as in missing \"cmd\".
      cases.push_back({m.dump(), std::string("missing \\\"") + part + "\\\""});
    }
    // The wrong values include a negative number, a fraction, 2^32, a numeric string, a null error
    // and -0.0. The last one is rejected even though it equals zero, because it is written as a
    // float.
    const std::pair<const char*, nlohmann::json> wrong[] = {
        {"cmd", 5},        {"callback", -1},   {"callback", 1.5}, {"callback", 4294967296ull},
        {"callback", "1"}, {"error", nullptr}, {"key", 5},        {"options", 7},
        {"options", "x"},  {"callback", -0.0},
    };
    for (const auto& [part, value] : wrong) {
      auto m = full;
      m[part] = value;
      cases.push_back({m.dump(), std::string("\\\"") + part + "\\\" is not"});
    }
    std::string deep(300, '[');
    deep += std::string(300, ']');
    auto m = full;
    cases.push_back(
        {m.dump().replace(m.dump().find("\"payload\":{}"), 12, "\"payload\":" + deep), "nested too deeply"});

    for (const auto& [message, reason] : cases) {
      SCOPED_TRACE(message.substr(0, 120));
      const Outcome out = send(h, message);
      // Empty stderr holds with the wrong key as well, which shows the check never ran.
      EXPECT_EQ(out.err, "") << "the check ran";
      ASSERT_TRUE(out.script);
      EXPECT_TRUE(out.script->starts_with("console.error(\"orvane call bridge: cannot read the call: ")) << *out.script;
      EXPECT_TRUE(out.script->ends_with("\");")) << *out.script;
      EXPECT_NE(out.script->find(reason), std::string::npos) << *out.script;
    }
  }
}

// A message whose text is not JSON, anywhere in it, runs nothing and is
// reported in the console, with the right key or a wrong one: it never
// reaches the check, which would answer "Command x not found" or drop it.
TEST_P(BridgeMessage, AMessageThatIsNotJsonGoesToTheConsoleWhateverItsKey) {
  Harness h(endpoints());
  // 310 nines make a value of about 1e310, beyond the largest double, which is about 1.8e308.
  const std::string too_large(310, '9');
  const std::pair<std::string_view, std::string_view> parts[] = {
      {"options", "{\"headers\":}"},
      {"payload", "@@@"},
      {"payload", "{\"a\":}"},
      {"payload", "\"\\q\""},
      // Brackets, separators and words.
      {"payload", "[1,]"},
      {"payload", "{\"a\":1,}"},
      {"payload", "{\"a\" 1}"},
      {"payload", "{1:2}"},
      {"payload", "[1 2]"},
      {"payload", "[}"},
      {"payload", "tru"},
      {"payload", "nulll"},
      {"payload", "True"},
      {"payload", "NaN"},
      {"payload", "'x'"},
      // Numbers.
      {"payload", "01"},
      {"payload", "1."},
      {"payload", ".5"},
      {"payload", "-"},
      {"payload", "+1"},
      {"payload", "1e"},
      {"payload", "0x10"},
      // Too large for a double.
      {"payload", "1e400"},
      {"payload", "-1.8e308"},
      {"payload", "1.7976931348623159e308"},
      {"payload", too_large},
      // Strings: escapes, surrogates, control characters, UTF-8.
      {"payload", "\"\\u12\""},
      {"payload", "\"\\ud800\""},
      {"payload", "\"\\ud800\\u0041\""},
      {"payload", "\"\\udc00\""},
      {"payload", "\"\\udc00\\ud800\""},
      {"payload", "\"a\tb\""},
      {"payload", "\"\xff\""},
      {"payload", "\"\xc0\xaf\""},
      {"payload", "\"\xe0\x80\xaf\""},
      {"payload", "\"\xed\xa0\x80\""},
      {"payload", "\"\xf4\x90\x80\x80\""},
      {"payload", "\"\xe2\x82\""},
      // The parts that are decoded.
      {"cmd", "x"},
      {"cmd", "\"\\x\""},
      {"callback", "1x"},
      {"key", "\"\\q\""},
  };
  std::vector<std::string> messages;
  for (const auto& [part, text] : parts) {
    // Each fault is sent with the wrong key first, then with the right key.
    messages.push_back(message_with(wrong_key(h.key), part, text));
    messages.push_back(message_with(h.key, part, text));
  }
  // A fault at each place of a long run of digits or string bytes, which
  // are read several at a time.
  for (std::size_t at = 0; at < 17; ++at) {
    const std::string before(at, 'a'), after(20, 'b');
    for (const char* fault : {"\x01", "\x7f\x80", "\xc3", "\\x"})
      messages.push_back(message_with(h.key, "payload", "\"" + before + fault + after + "\""));
    // This string is never closed.
    messages.push_back(message_with(h.key, "payload", "\"" + before));
    for (const char* fault : {"x", ":", "/"})
      messages.push_back(message_with(h.key, "payload", std::string(at + 1, '1') + fault + std::string(20, '2')));
    // With at = 2 the payload is "1.00-222": a minus sign cannot follow a fraction.
    messages.push_back(message_with(h.key, "payload", "1." + std::string(at, '0') + "-" + std::string(20, '2')));
  }
  // Around the message.
  for (const std::string& key : {h.key, wrong_key(h.key)}) {
    // Trailing text, a stray closing brace, a trailing comma, a leading byte-order mark and a
    // trailing NUL each make the whole message invalid.
    messages.push_back(message_with(key) + " x");
    messages.push_back(message_with(key) + "}");
    messages.push_back(message_with(key) + ",");
    messages.push_back("\xEF\xBB\xBF" + message_with(key));
    messages.push_back(message_with(key) + std::string(1, '\0'));
  }
  for (const std::string& message : messages) {
    SCOPED_TRACE(message);
    const Outcome out = send(h, message);
    EXPECT_EQ(out.script, "console.error(\"orvane call bridge: cannot read the call: the message is not JSON\");");
    EXPECT_EQ(out.err, "");
  }
}

// Near the faults above, what JSON allows reads as a call: the check
// answers it, or drops it for its wrong key.
TEST_P(BridgeMessage, WhatIsJsonStaysReadable) {
  Harness h(endpoints());
  // This is 1e308, which is still below the largest double.
  const std::string almost_too_large = "1" + std::string(308, '0');
  // The reader accepts 128 levels, counting the message object, and the test further down shows it
  // rejects 129.
  const std::string deepest = std::string(127, '[') + std::string(127, ']');  // the message is one level more
  const std::pair<std::string_view, std::string_view> parts[] = {
      {"payload", "[[],{},\"\",true,false,null,{\"a\":[1]}]"},
      {"payload", " \t\r\n[ 1 , { \"a\" : 2 } ]\n"},
      {"payload", "-0"},
      {"payload", "-0.5e-3"},
      {"payload", "1E+2"},
      {"payload", "0e999999"},
      {"payload", "1e-400"},
      {"payload", "1.7976931348623157e308"},
      {"payload", "0.00017976931348623157e312"},
      {"payload", almost_too_large},
      {"payload", "\"\\u00e9\\ud83d\\ude00\\u0000\""},
      {"payload", "\"\\/\\b\\f\\n\\r\\t\\\"\\\\\""},
      {"payload", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\x7f\""},
      {"payload", deepest},
      {"options", "null"},
      {"options", "{\"headers\":{\"a\":[{}]},\"other\":\"\"}"},
      {"cmd", "\"\\u0078\""},
  };
  for (const auto& [part, text] : parts) {
    SCOPED_TRACE(std::string(part) + ": " + std::string(text.substr(0, 40)));
    const Outcome right = send(h, message_with(h.key, part, text));
    EXPECT_EQ(right.script, "window.__ORVANE_INTERNALS__.runCallback(12, \"Command x not found\");");
    EXPECT_EQ(right.err, "");
    // With the wrong key the same text reaches the check and is dropped with its line.
    const Outcome wrong = send(h, message_with(wrong_key(h.key), part, text));
    EXPECT_EQ(wrong.script, std::nullopt);
    EXPECT_EQ(wrong.err, kDropLine);
  }
  // Each kind of stop at each place of a long run.
  for (std::size_t at = 0; at < 17; ++at) {
    const std::string before(at, 'a'), after(20, 'b');
    for (const char* stop : {"\\\"", "\\u00e9", "\xc3\xa9", "\xf0\x9f\x98\x80", "\x7f"}) {
      SCOPED_TRACE(std::to_string(at) + ": " + stop);
      EXPECT_EQ(send(h, message_with(h.key, "payload", "\"" + before + stop + after + "\"")).script,
                "window.__ORVANE_INTERNALS__.runCallback(12, \"Command x not found\");");
    }
    // With at = 0 the payload is "1.5e0"; each pass adds a digit to the integer part and to the
    // exponent.
    EXPECT_EQ(
        send(h, message_with(h.key, "payload", std::string(at + 1, '1') + ".5e" + std::string(at + 1, '0'))).script,
        "window.__ORVANE_INTERNALS__.runCallback(12, \"Command x not found\");");
  }
  // One level deeper than the deepest above is too deep.
  const Outcome deeper = send(h, message_with(h.key, "payload", "[" + deepest + "]"));
  EXPECT_EQ(deeper.script,
            "console.error(\"orvane call bridge: cannot read the call: the message is nested too deeply\");");

  // The key is compared as it reads, however it is written; a part written
  // twice is the later one.
  std::string escaped_key = json_string(h.key);
  escaped_key.replace(1, 1,
                      "\\u00" + std::string{"0123456789abcdef"[h.key[0] >> 4], "0123456789abcdef"[h.key[0] & 15]});
  EXPECT_EQ(send(h, message_with(h.key, "key", escaped_key)).script,
            "window.__ORVANE_INTERNALS__.runCallback(12, \"Command x not found\");")
      << escaped_key;
  const std::string twice = message_with(wrong_key(h.key));
  // The last brace is cut off and a second, right key is appended after the wrong one, so the
  // later key wins.
  EXPECT_EQ(send(h, twice.substr(0, twice.size() - 1) + ",\"key\":" + json_string(h.key) + "}").script,
            "window.__ORVANE_INTERNALS__.runCallback(12, \"Command x not found\");");
  // Here the extra "first" key comes before the right one and loses to it.
  EXPECT_EQ(send(h, message_with(h.key).insert(1, "\"key\":\"first\",")).script,
            "window.__ORVANE_INTERNALS__.runCallback(12, \"Command x not found\");");
}

TEST_P(BridgeMessage, WhatTheReaderAccepts) {
  Harness h(endpoints());
  auto m = message_json("my_command", h.key);
  // A null payload and null options are both accepted, and an unknown part is ignored.
  m["payload"] = nullptr;
  m["options"] = nullptr;
  m["extra"] = "ignored";
  EXPECT_EQ(h.bridge.handle_message(m.dump(), h.page()),
            "window.__ORVANE_INTERNALS__.runCallback(12, \"Command my_command not found\");");
  // 4294967295 is the largest unsigned 32-bit value, and 0 is also a valid callback.
  m["callback"] = 4294967295u;
  m["error"] = 0;
  EXPECT_EQ(h.bridge.handle_message(m.dump(), h.page()),
            "window.__ORVANE_INTERNALS__.runCallback(0, \"Command my_command not found\");");

  // Part names written with escapes are the same names.
  std::string escaped = call_message("my_command", h.key);
  for (const auto& [plain, written] :
       {std::pair{"\"callback\"", "\"\\u0063\\u0061\\u006c\\u006c\\u0062\\u0061\\u0063\\u006b\""},
        std::pair{"\"key\"", "\"\\u006b\\u0065\\u0079\""}})
    escaped.replace(escaped.find(plain), std::string_view(plain).size(), written);
  EXPECT_EQ(h.bridge.handle_message(escaped, h.page()),
            "window.__ORVANE_INTERNALS__.runCallback(12, \"Command my_command not found\");")
      << escaped;

  // The parts are views into the message, which must outlive them.
  const std::string message = message_json("plugin:x|y", "K", {{"A", "1"}}).dump();
  // message is a named string that lives until the end of the test, so the views inside parts stay
  // valid.
  auto parts = read_message_parts(message);
  ASSERT_TRUE(parts);
  // message_call builds the InvokeCall, taking the headers from options.headers.
  const InvokeCall call = message_call(std::move(*parts));
  EXPECT_EQ(call.cmd, "plugin:x|y");
  EXPECT_EQ(call.key, "K");
  EXPECT_EQ(call.headers, (std::vector<HttpHeader>{{"A", "1"}}));
}
