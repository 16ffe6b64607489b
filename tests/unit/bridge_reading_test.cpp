#include <gtest/gtest.h>

#include <functional>

#include "bridge_fixture.hpp"
#include "shell/bridge/call_reader.hpp"

using namespace orvane;
using namespace bridge_test;

namespace {

void drop_header(WebRequest& r, std::string_view name) {
  std::erase_if(r.headers, [&](const HttpHeader& h) { return equals_ignore_case(h.name, name); });
}

void set_header(WebRequest& r, std::string_view name, std::string value) {
  drop_header(r, name);
  r.headers.push_back({std::string(name), std::move(value)});
}

// The response to a request that could not be read: an error the page can
// read, stating the reason, and no trace of the check.
void expect_unreadable(Harness& h, const WebRequest& request, int status, std::string_view reason) {
  testing::internal::CaptureStderr();
  auto response = h.bridge.handle_request(request, main_page());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the check ran";
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, status);
  EXPECT_EQ(response->header(bridge::kResponseHeader), "error");
  EXPECT_EQ(response->header("Content-Type"), "application/json");
  EXPECT_EQ(response->header("Access-Control-Allow-Origin"), "app://localhost");
  auto body = nlohmann::json::parse(body_text(*response), nullptr, false);
  ASSERT_TRUE(body.is_string()) << body_text(*response);
  EXPECT_NE(body.get<std::string>().find(reason), std::string::npos) << body.get<std::string>();
}

}  // namespace

TEST(BridgeRequest, UnreadableCallsAreAnsweredWithTheReason) {
  Harness h;
  struct Case {
    const char* what;
    std::function<void(WebRequest&)> change;
    int status;
    const char* reason;
  };
  const std::string key = h.key;
  const std::vector<Case> cases = {
      {"no key", [](WebRequest& r) { drop_header(r, bridge::kKeyHeader); }, 400, "missing Orvane-Invoke-Key header"},
      {"no callback", [](WebRequest& r) { drop_header(r, bridge::kCallbackHeader); }, 400,
       "missing Orvane-Callback header"},
      {"no error callback", [](WebRequest& r) { drop_header(r, bridge::kErrorHeader); }, 400,
       "missing Orvane-Error header"},
      {"callback not a number", [](WebRequest& r) { set_header(r, bridge::kCallbackHeader, "x"); }, 400,
       "Orvane-Callback header is not an unsigned 32-bit number"},
      {"callback too large", [](WebRequest& r) { set_header(r, bridge::kCallbackHeader, "4294967296"); }, 400,
       "Orvane-Callback header is not an unsigned 32-bit number"},
      {"error callback negative", [](WebRequest& r) { set_header(r, bridge::kErrorHeader, "-1"); }, 400,
       "Orvane-Error header is not an unsigned 32-bit number"},
      {"no content type", [](WebRequest& r) { drop_header(r, "Content-Type"); }, 415, "no content type"},
      {"text body", [](WebRequest& r) { set_header(r, "Content-Type", "text/plain"); }, 415,
       "unknown body content type"},
      {"octet body", [](WebRequest& r) { set_header(r, "Content-Type", "application/octet-stream"); }, 415,
       "unknown body content type"},
      {"no path", [](WebRequest& r) { r.uri = "bridge://localhost"; }, 400, "names no command"},
      {"no scheme", [](WebRequest& r) { r.uri = "my_command"; }, 400, "no scheme"},
      {"bad escape", [](WebRequest& r) { r.uri = "bridge://localhost/a%zzb"; }, 400, "bad percent-escape"},
      {"cut escape", [](WebRequest& r) { r.uri = "bridge://localhost/a%4"; }, 400, "bad percent-escape"},
      {"GET", [](WebRequest& r) { r.method = "GET"; }, 405, "POST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WebRequest r = call_request("plugin:window|toggle_maximize", key);
    c.change(r);
    expect_unreadable(h, r, c.status, c.reason);
  }
}

// Reading comes first: a request that cannot be read is answered even when
// its key is wrong, and the check never sees it.
TEST(BridgeRequest, AnUnreadableCallWithAWrongKeyIsStillAnsweredAsUnreadable) {
  Harness h;
  WebRequest r = call_request("my_command", "not the key");
  drop_header(r, bridge::kCallbackHeader);
  expect_unreadable(h, r, 400, "missing Orvane-Callback header");
}

TEST(BridgeRequest, WhatTheReaderAccepts) {
  Harness h;
  auto answer = [&](WebRequest r) {
    auto response = h.bridge.handle_request(r, main_page());
    return response ? body_text(*response) : "(dropped)";
  };
  WebRequest r = call_request("my_command", h.key);
  set_header(r, "content-type", "Application/JSON; charset=utf-8");
  EXPECT_EQ(answer(r), "\"Command my_command not found\"");

  r = call_request("my_command", h.key);
  r.uri = "bridge://localhost/my_command?x=1#y";
  EXPECT_EQ(answer(r), "\"Command my_command not found\"");

  // Header names in any case, as the web view may send them.
  r = call_request("plugin:__channel|fetch", h.key, {{"orvane-channel-id", "7"}});
  for (auto& hd : r.headers)
    if (hd.name == "Orvane-Invoke-Key") hd.name = "orvane-invoke-key";
  EXPECT_EQ(answer(r), "\"data not found\"");

  // A name that is not UTF-8 is answered, not thrown over.
  r = call_request("x", h.key);
  r.uri = "bridge://localhost/%FF%FE";
  EXPECT_EQ(answer(r), "\"Command \xEF\xBF\xBD\xEF\xBF\xBD not found\"");

  // The body is not read: the answer is the same whatever it holds.
  for (const std::string& body : std::vector<std::string>{"[1, \"two\", null]", "{x", "", std::string(1 << 20, '[')}) {
    r = call_request("my_command", h.key, {}, body);
    EXPECT_EQ(answer(r), "\"Command my_command not found\"") << body.substr(0, 20);
  }

  // The empty name is an application command, as on the message channel.
  r = call_request("", h.key);
  EXPECT_EQ(r.uri, "bridge://localhost/");
  EXPECT_EQ(answer(r), "\"Command  not found\"");
  EXPECT_EQ(h.bridge.handle_message(call_message("", h.key), main_page()),
            "window.__ORVANE_INTERNALS__.runCallback(12, \"Command  not found\");");
}

TEST(BridgeRequest, ReadCallCarriesEveryPart) {
  WebRequest r = call_request("plugin:window|set_title", "KEY", {{"Orvane-Channel-Id", "3"}}, "{\"title\":\"x\"}");
  auto call = bridge::read_request_call(r);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->cmd, "plugin:window|set_title");
  EXPECT_EQ(call->key, "KEY");
  EXPECT_EQ(call->callback, 11u);
  EXPECT_EQ(call->error, 12u);
  EXPECT_EQ(find_header(call->headers, "orvane-channel-id"), "3");
}

TEST(BridgeRequest, PreflightLetsTheLocalPageSendItsHeaders) {
  Harness h;
  WebRequest r;
  r.method = "OPTIONS";
  r.uri = "bridge://localhost/plugin%3Awindow%7Cclose";
  r.headers = {{"Origin", "app://localhost"},
               {"Access-Control-Request-Method", "POST"},
               {"Access-Control-Request-Headers", "content-type,orvane-callback,orvane-error,orvane-invoke-key"}};
  testing::internal::CaptureStderr();
  auto response = h.bridge.handle_request(r, main_page());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 204);
  EXPECT_TRUE(response->body.empty());
  EXPECT_EQ(response->header("Access-Control-Allow-Origin"), "app://localhost");
  EXPECT_EQ(response->header("Access-Control-Allow-Methods"), "POST");
  EXPECT_EQ(response->header("Access-Control-Allow-Headers"),
            "content-type,orvane-callback,orvane-error,orvane-invoke-key");
  EXPECT_FALSE(response->header(bridge::kResponseHeader));
}

TEST(BridgeRequest, SuccessAnswersCarryTheOkKind) {
  auto r = bridge::answer_response(CallAnswer{.ok = true, .json = "{\"v\":1}"}, linux_endpoints());
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.header(bridge::kResponseHeader), "ok");
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(body_text(r), "{\"v\":1}");
  InvokeCall call;
  call.callback = 5;
  call.error = 6;
  EXPECT_EQ(bridge::answer_script(call, CallAnswer{.ok = true, .json = "[1]"}),
            "window.__ORVANE_INTERNALS__.runCallback(5, [1]);");
}

TEST(BridgeMessage, UnreadableMessagesGoToTheConsole) {
  Harness h;
  auto full = message_json("my_command", h.key);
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
    cases.push_back({m.dump(), std::string("missing \\\"") + part + "\\\""});
  }
  const std::pair<const char*, nlohmann::json> wrong[] = {
      {"cmd", 5},        {"callback", -1},   {"callback", 1.5}, {"callback", 4294967296ull},
      {"callback", "1"}, {"error", nullptr}, {"key", 5},        {"options", 7},
      {"options", "x"},
  };
  for (const auto& [part, value] : wrong) {
    auto m = full;
    m[part] = value;
    cases.push_back({m.dump(), std::string("\\\"") + part + "\\\" is not"});
  }
  std::string deep(300, '[');
  deep += std::string(300, ']');
  auto m = full;
  cases.push_back({m.dump().replace(m.dump().find("\"payload\":{}"), 12, "\"payload\":" + deep), "nested too deeply"});

  for (const auto& [message, reason] : cases) {
    SCOPED_TRACE(message.substr(0, 120));
    testing::internal::CaptureStderr();
    auto script = h.bridge.handle_message(message, main_page());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the check ran";
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->starts_with("console.error(\"orvane call bridge: cannot read the call: ")) << *script;
    EXPECT_TRUE(script->ends_with("\");")) << *script;
    EXPECT_NE(script->find(reason), std::string::npos) << *script;
  }
}

TEST(BridgeMessage, WhatTheReaderAccepts) {
  Harness h;
  auto m = message_json("my_command", h.key);
  m["payload"] = nullptr;
  m["options"] = nullptr;
  m["extra"] = "ignored";
  EXPECT_EQ(h.bridge.handle_message(m.dump(), main_page()),
            "window.__ORVANE_INTERNALS__.runCallback(12, \"Command my_command not found\");");
  m["callback"] = 4294967295u;
  m["error"] = 0;
  EXPECT_EQ(h.bridge.handle_message(m.dump(), main_page()),
            "window.__ORVANE_INTERNALS__.runCallback(0, \"Command my_command not found\");");

  // Part names written with escapes are the same names.
  std::string escaped = call_message("my_command", h.key);
  for (const auto& [plain, written] :
       {std::pair{"\"callback\"", "\"\\u0063\\u0061\\u006c\\u006c\\u0062\\u0061\\u0063\\u006b\""},
        std::pair{"\"key\"", "\"\\u006b\\u0065\\u0079\""}})
    escaped.replace(escaped.find(plain), std::string_view(plain).size(), written);
  EXPECT_EQ(h.bridge.handle_message(escaped, main_page()),
            "window.__ORVANE_INTERNALS__.runCallback(12, \"Command my_command not found\");")
      << escaped;

  auto call = bridge::read_message_call(message_json("plugin:x|y", "K", {{"A", "1"}}).dump());
  ASSERT_TRUE(call);
  EXPECT_EQ(call->cmd, "plugin:x|y");
  EXPECT_EQ(call->key, "K");
  EXPECT_EQ(call->headers, (std::vector<HttpHeader>{{"A", "1"}}));
}
