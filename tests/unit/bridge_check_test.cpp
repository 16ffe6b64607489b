/*
 * These tests run once for each endpoint setup given by OverEndpoints and send each call three
 * ways: through permission_check directly, through handle_request, and through handle_message.
 * Each failing call must give the same failure text, JSON-encoded, in the form of its path. A
 * Harness supplies the bridge, the authority, the calling page and the key that every call must
 * carry. The rows cover unknown commands, refusals, and the channel-data fetch, whose channel
 * header must be a decimal number from 0 to 4294967295 with an optional "+". Further tests show
 * that refusals change no state, that a wrong key drops the call with a single stderr line, and
 * that a grant holds only for its origin and window.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>

#include "bridge_fixture.hpp"

using namespace orvane;
using namespace bridge_test;

// The empty subclass gives this parameterised suite its own name; endpoints() is inherited.
class BridgeCheck : public OverEndpoints {};
ORVANE_OVER_ENDPOINTS(BridgeCheck);

namespace {

struct Row {
  std::string cmd;
  std::optional<std::string> channel;  // the channel number header, when sent
  std::string answer;                  // the failure text
};

// A row without a channel sends no header at all, which is distinct from the row that sends an
// empty value.
std::vector<HttpHeader> channel_headers(const Row& row) {
  if (!row.channel) return {};
  return {{std::string(bridge::kChannelHeader), *row.channel}};
}

const std::vector<Row>& rows() {
  // The list is built once, on the first call. Commands without the exact "plugin:" prefix,
  // including a capitalised "Plugin:", are "not found" rather than refused. A well-formed channel
  // number gets "data not found", and any other value gets the missing-header text.
  static const std::vector<Row> r = {
      {"plugin:window|toggle_maximize", std::nullopt, "Command plugin:window|toggle_maximize not allowed by ACL"},
      {"plugin:window", std::nullopt, "Command plugin:window not allowed by ACL"},
      {"plugin:", std::nullopt, "Command plugin: not allowed by ACL"},
      {"plugin:app|installer_kind", std::nullopt, "Command plugin:app|installer_kind not allowed by ACL"},
      {"plugin:window|start_dragging", std::nullopt, "Command plugin:window|start_dragging not allowed by ACL"},
      {"plugin:nosuchmodule|x", std::nullopt, "Command plugin:nosuchmodule|x not allowed by ACL"},
      // Only the one command of the channel module passes.
      {"plugin:__channel|other", std::nullopt, "Command plugin:__channel|other not allowed by ACL"},
      {"plugin:__channel", std::nullopt, "Command plugin:__channel not allowed by ACL"},
      {"plugin:__channel|fetch|x", std::nullopt, "Command plugin:__channel|fetch|x not allowed by ACL"},
      {"plugin:__channel|fetch", "7", "data not found"},
      {"plugin:__channel|fetch", "+7", "data not found"},
      {"plugin:__channel|fetch", "0", "data not found"},
      {"plugin:__channel|fetch", "4294967295", "data not found"},
      {"plugin:__channel|fetch", "-1", "missing channel id header"},
      {"plugin:__channel|fetch", "4294967296", "missing channel id header"},
      {"plugin:__channel|fetch", "99999999999999999999", "missing channel id header"},
      {"plugin:__channel|fetch", "x", "missing channel id header"},
      {"plugin:__channel|fetch", "7x", "missing channel id header"},
      {"plugin:__channel|fetch", "+", "missing channel id header"},
      {"plugin:__channel|fetch", "", "missing channel id header"},
      {"plugin:__channel|fetch", " 7", "missing channel id header"},
      {"plugin:__channel|fetch", std::nullopt, "missing channel id header"},
      {"my_command", std::nullopt, "Command my_command not found"},
      {"Plugin:window|close", std::nullopt, "Command Plugin:window|close not found"},
      {"say \"hi\"\n", std::nullopt, "Command say \"hi\"\n not found"},
  };
  return r;
}

}  // namespace

// Every row gives the same failure through the check itself and through
// both channels, in each channel's form.
TEST_P(BridgeCheck, EveryCallAndItsAnswer) {
  Harness h(endpoints());
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.cmd + " / " + row.channel.value_or("(no header)"));
    // Dumping a JSON string adds the quotes and escapes, so the quotes and newline in the last row
    // appear escaped in every expected answer.
    const std::string expected_json = nlohmann::json(row.answer).dump();

    InvokeCall call{.cmd = row.cmd, .callback = 1, .error = 2, .key = h.key, .headers = channel_headers(row)};
    auto direct = h.bridge.permission_check(call, h.page());
    ASSERT_TRUE(direct);
    EXPECT_FALSE(direct->ok);
    EXPECT_EQ(direct->json, expected_json);

    // This path answers 200 even on failure, and marks the failure with the response header set to
    // "error".
    auto response = h.bridge.handle_request(h.request(row.cmd, h.key, channel_headers(row)), h.page());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->header(bridge::kResponseHeader), "error");
    EXPECT_EQ(response->header("Content-Type"), "application/json");
    EXPECT_EQ(response->header("Access-Control-Allow-Origin"), h.endpoints.local_origin);
    EXPECT_EQ(response->header("Access-Control-Expose-Headers"), bridge::kResponseHeader);
    EXPECT_EQ(body_text(*response), expected_json);

    auto script = h.bridge.handle_message(call_message(row.cmd, h.key, channel_headers(row)), h.page());
    ASSERT_TRUE(script);
    EXPECT_EQ(*script, "window.__ORVANE_INTERNALS__.runCallback(12, " + expected_json + ");");
  }
}

TEST_P(BridgeCheck, ChannelNumberAsAJsonNumberOnTheMessageChannel) {
  Harness h(endpoints());
  auto m = message_json("plugin:__channel|fetch", h.key);
  m["options"]["headers"][std::string(bridge::kChannelHeader)] = 7;
  EXPECT_EQ(h.bridge.handle_message(m.dump(), h.page()),
            "window.__ORVANE_INTERNALS__.runCallback(12, \"data not found\");");
  m["options"]["headers"][std::string(bridge::kChannelHeader)] = -1;
  EXPECT_EQ(h.bridge.handle_message(m.dump(), h.page()),
            "window.__ORVANE_INTERNALS__.runCallback(12, \"missing channel id header\");");
}

// Repeating a refusal gives identical answers each time, and leaves the catalogue, both command
// lists and the governed flag as the harness built them.
TEST_P(BridgeCheck, ARefusalChangesNothingAndRepeats) {
  Harness h(endpoints());
  const PermissionCatalogue catalogue = h.authority.catalogue();
  const WebRequest request = h.request("plugin:window|toggle_maximize", h.key);
  auto first = h.bridge.handle_request(request, h.page());
  for (int i = 0; i < 3; ++i) {
    auto again = h.bridge.handle_request(request, h.page());
    ASSERT_TRUE(first && again);
    EXPECT_EQ(again->status, first->status);
    EXPECT_EQ(again->headers, first->headers);
    EXPECT_EQ(again->body, first->body);
  }
  EXPECT_EQ(h.authority.catalogue(), catalogue);
  EXPECT_TRUE(h.authority.allowed_commands().empty());
  EXPECT_TRUE(h.authority.denied_commands().empty());
  EXPECT_FALSE(h.authority.app_commands_governed());
}

// A wrong key is dropped on every path, with one line on standard error that
// shows neither key.
TEST_P(BridgeCheck, WrongKeyIsDroppedWithOneLineAndNoKey) {
  Harness h(endpoints());
  std::string one_off = h.key;
  // The character at index 7 is flipped between 'a' and 'b', and any other character becomes 'a',
  // so this key differs from the real one in exactly one place.
  one_off[7] = one_off[7] == 'a' ? 'b' : 'a';
  const std::vector<std::string> wrong = {one_off, h.key.substr(0, 19), h.key + "x", "", h.key + h.key};
  for (const std::string& sent : wrong) {
    SCOPED_TRACE("sent key of length " + std::to_string(sent.size()));
    for (int path = 0; path < 3; ++path) {
      // Capturing afresh for each path lets each path's single line be counted on its own.
      testing::internal::CaptureStderr();
      bool answered = true;
      if (path == 0) {
        InvokeCall call{.cmd = "plugin:window|toggle_maximize", .callback = 1, .error = 2, .key = sent, .headers = {}};
        answered = h.bridge.permission_check(call, h.page()).has_value();
      } else if (path == 1) {
        answered = h.bridge.handle_request(h.request("plugin:__channel|fetch", sent), h.page()).has_value();
      } else {
        answered = h.bridge.handle_message(call_message("my_command", sent), h.page()).has_value();
      }
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_FALSE(answered) << "path " << path;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_TRUE(err.ends_with("\n")) << err;
      EXPECT_EQ(err.find(h.key), std::string::npos) << err;
      // An empty key is skipped, because find("") would match at position 0 in any text.
      if (!sent.empty()) {
        EXPECT_EQ(err.find(sent), std::string::npos) << err;
      }
      // Not even a piece of either key long enough to help a guess.
      EXPECT_EQ(err.find(h.key.substr(0, 8)), std::string::npos) << err;
    }
  }
}

// A correct key is checked silently, even for a command that the default set refuses.
TEST_P(BridgeCheck, TheRightKeyWritesNothing) {
  Harness h(endpoints());
  testing::internal::CaptureStderr();
  EXPECT_TRUE(h.bridge.handle_request(h.request("plugin:window|close", h.key), h.page()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

namespace {

CallerScope local_window(std::string label) {
  CallerScope s;
  s.windows = {std::move(label)};
  return s;
}

// "(dropped)" stands in for a missing answer, so a drop fails the comparison instead of
// dereferencing nothing. The caller defaults to the harness page.
std::string answer_of(Harness& h, std::string cmd, const std::optional<CallingWebview>& caller = std::nullopt) {
  InvokeCall call{.cmd = std::move(cmd), .callback = 1, .error = 2, .key = h.key, .headers = {}};
  auto a = h.bridge.permission_check(call, caller.value_or(h.page()));
  return a ? a->json : "(dropped)";
}

}  // namespace

// What happens past the lookup when something is granted: the check, not
// this application's set, decides.
TEST_P(BridgeCheck, GrantsRefusalsOriginsAndTheGovernedFlag) {
  PermissionSet set;
  set.allowed_commands["plugin:window|toggle_maximize"] = {local_window("main")};
  set.allowed_commands["plugin:window|close"] = {local_window("main")};
  // close is both granted and denied for the same scope, and the denial wins, as the first checks
  // below show.
  set.denied_commands["plugin:window|close"] = {local_window("main")};
  set.allowed_commands["granted_app_command"] = {local_window("main")};
  set.app_commands_governed = true;
  Harness h(endpoints(), std::move(set));

  // Granted built-ins reach their module, which carries out nothing here.
  EXPECT_EQ(answer_of(h, "plugin:window|toggle_maximize"), "\"Command toggle_maximize not found\"");
  // Both "close" entries use the same scope, so the denial overrides the grant.
  EXPECT_EQ(answer_of(h, "plugin:window|close"), "\"Command plugin:window|close not allowed by ACL\"");
  // Governed application commands need a grant like built-ins do.
  EXPECT_EQ(answer_of(h, "granted_app_command"), "\"Command granted_app_command not found\"");
  // Once governed, an application command with no grant is refused, where the default harness
  // answers "not found".
  EXPECT_EQ(answer_of(h, "other_app_command"), "\"Command other_app_command not allowed by ACL\"");
  // The channel-data fetch passes whatever the set says.
  EXPECT_EQ(answer_of(h, "plugin:__channel|fetch"), "\"missing channel id header\"");

  // The grant is for the local origin and the window "main" only.
  const char* refused = "\"Command plugin:window|toggle_maximize not allowed by ACL\"";
  // The grant matches the local origin without regard to case and with any path, query or
  // fragment. It does not match another host, the origin used as part of a longer host name, the
  // origin with characters appended, an empty URL, or the call origin.
  const std::string origin = h.endpoints.local_origin;
  std::string shouted = origin;
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& url : {std::string("https://example.org/"), origin + ".example.org/", origin + "x",
                                 std::string(), h.endpoints.call_origin + "/"})
    EXPECT_EQ(answer_of(h, "plugin:window|toggle_maximize", CallingWebview{"main", "main", url}), refused) << url;
  for (const std::string& url : {origin, origin + "/", origin + "/x?y#z", shouted + "/"})
    EXPECT_EQ(answer_of(h, "plugin:window|toggle_maximize", CallingWebview{"main", "main", url}),
              "\"Command toggle_maximize not found\"")
        << url;
  // The right origin under a window label that was not granted is still refused.
  EXPECT_EQ(answer_of(h, "plugin:window|toggle_maximize", CallingWebview{"other", "other", origin + "/"}), refused);
}
