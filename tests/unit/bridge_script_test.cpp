#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bridge_fixture.hpp"

using namespace orvane;
using namespace bridge_test;

namespace {

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string write_script(const Harness& h) {
  // One file per process and test: ctest runs the cases side by side.
  const std::string path = testing::TempDir() + "orvane-bridge-script-" + std::to_string(::getpid()) + "-" +
                           testing::UnitTest::GetInstance()->current_test_info()->name() + ".js";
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

TEST(BridgeScript, CarriesTheKeyOnceAndTheEndpoints) {
  Harness h;
  const std::string s = h.bridge.page_script();
  ASSERT_EQ(h.key.size(), 20u);
  EXPECT_EQ(occurrences(s, h.key), 1u);
  EXPECT_EQ(occurrences(s, "\"bridge://localhost\""), 1u);
  EXPECT_EQ(occurrences(s, "\"orvaneCall\""), 1u);
  EXPECT_EQ(occurrences(s, "\"__ORVANE_INTERNALS__\""), 1u);
}

TEST(BridgeScript, ParsesInV8) {
  Harness h;
  auto [status, out] = run("node --check '" + write_script(h) + "'");
  EXPECT_EQ(status, 0) << out;
}

TEST(BridgeScript, SendsCallsAndSettlesThemInV8) {
  Harness h;
  auto [status, out] =
      run("node '" ORVANE_SOURCE_DIR "/tests/unit/bridge_script_driver.js' '" + write_script(h) + "' '" + h.key + "'");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("all checks passed"), std::string::npos) << out;
}
