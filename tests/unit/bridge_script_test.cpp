#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "bridge_fixture.hpp"

using namespace orvane;
using namespace bridge_test;

class BridgeScript : public OverEndpoints {};
ORVANE_OVER_ENDPOINTS(BridgeScript);

namespace {

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string write_script(const Harness& h) {
  // One file per process and test: ctest runs the cases side by side.
  std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '-');  // a parameterised test's name has one
  const std::string path =
      testing::TempDir() + "orvane-bridge-script-" + std::to_string(::getpid()) + "-" + name + ".js";
  std::ofstream(path, std::ios::binary) << h.bridge.page_script();
  return path;
}

// Runs a command; its exit status and everything it wrote.
std::pair<int, std::string> run(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return {-1, "cannot start: " + command};
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  return {pclose(p), out};
}

}  // namespace

TEST_P(BridgeScript, CarriesTheKeyOnceAndTheEndpoints) {
  Harness h(endpoints());
  const std::string s = h.bridge.page_script();
  ASSERT_EQ(h.key.size(), 20u);
  EXPECT_EQ(occurrences(s, h.key), 1u);
  EXPECT_EQ(occurrences(s, bridge::json_string(h.endpoints.call_origin)), 1u);
  EXPECT_EQ(occurrences(s, "var handlerName = " + bridge::json_string(h.endpoints.message_handler_name) + ";"), 1u);
  EXPECT_EQ(occurrences(s, "\"__ORVANE_INTERNALS__\""), 1u);
}

TEST_P(BridgeScript, ParsesInV8) {
  Harness h(endpoints());
  auto [status, out] = run("node --check '" + write_script(h) + "'");
  EXPECT_EQ(status, 0) << out;
}

TEST_P(BridgeScript, SendsCallsAndSettlesThemInV8) {
  Harness h(endpoints());
  // The driver plays the web view this backend has: its message handler by
  // name, or the window's own message channel where the name is empty.
  auto [status, out] =
      run("node '" ORVANE_SOURCE_DIR "/tests/unit/bridge_script_driver.js' '" + write_script(h) + "' '" + h.key +
          "' '" + h.endpoints.call_origin + "' '" + h.endpoints.message_handler_name + "'");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("all checks passed"), std::string::npos) << out;
}
