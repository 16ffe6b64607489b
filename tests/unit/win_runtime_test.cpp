// Platform-free parts of the Windows web view set-up: finding the installed
// runtime through a fake registry, and the dialog's text.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "shell/win32_rules/webview_runtime.hpp"

using namespace orvane;

namespace {

constexpr const char* kClientKeyMachine =
    R"(SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";
constexpr const char* kClientKeyUser =
    R"(Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";

// A registry that holds string values and records what it was asked.
struct FakeRegistry {
  std::map<std::tuple<RegistryRoot, std::string, std::string>, std::string> values;
  std::vector<std::tuple<RegistryRoot, std::string, std::string>> asked;

  RegistryStringReader reader() {
    return [this](RegistryRoot root, std::string_view key, std::string_view value) -> std::optional<std::string> {
      asked.emplace_back(root, std::string(key), std::string(value));
      auto it = values.find({root, std::string(key), std::string(value)});
      if (it == values.end()) return std::nullopt;
      return it->second;
    };
  }
  void set_machine(std::string v) { values[{RegistryRoot::local_machine, kClientKeyMachine, "pv"}] = std::move(v); }
  void set_user(std::string v) { values[{RegistryRoot::current_user, kClientKeyUser, "pv"}] = std::move(v); }
};

}  // namespace

TEST(WinRuntimeLookup, AsksTheMachineKeyThenTheUserKey) {
  FakeRegistry reg;
  EXPECT_EQ(installed_runtime_version(reg.reader()), std::nullopt);
  ASSERT_EQ(reg.asked.size(), 2u);
  EXPECT_EQ(reg.asked[0],
            std::make_tuple(RegistryRoot::local_machine, std::string(kClientKeyMachine), std::string("pv")));
  EXPECT_EQ(reg.asked[1], std::make_tuple(RegistryRoot::current_user, std::string(kClientKeyUser), std::string("pv")));
}

TEST(WinRuntimeLookup, FirstUsableVersionWins) {
  struct Case {
    std::optional<std::string> machine, user, found;
  } cases[] = {
      {"120.0.2210.91", std::nullopt, "120.0.2210.91"},
      {std::nullopt, "119.0.2151.97", "119.0.2151.97"},
      {"120.0.2210.91", "119.0.2151.97", "120.0.2210.91"},
      {"0.0.0.0", "119.0.2151.97", "119.0.2151.97"},  // an uninstalled per-machine runtime
      {"", "119.0.2151.97", "119.0.2151.97"},
      {"garbage", std::nullopt, std::nullopt},
      {"0.0.0.0", "0.0.0.0", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    FakeRegistry reg;
    if (c.machine) reg.set_machine(*c.machine);
    if (c.user) reg.set_user(*c.user);
    EXPECT_EQ(installed_runtime_version(reg.reader()), c.found)
        << c.machine.value_or("(none)") << " / " << c.user.value_or("(none)");
  }
}

TEST(WinRuntimeLookup, OnlyFourDecimalPartsCountAsAVersion) {
  for (const char* v : {"1.0.0.0", "0.0.0.1", "120.0.2210.91", "4294967295.0.0.0"})
    EXPECT_TRUE(is_installed_runtime_version(v)) << v;
  for (const char* v : {"", "0.0.0.0", "0.00.0.000", "1.2.3", "1.2.3.4.5", "1..2.3", ".1.2.3", "1.2.3.", " 1.2.3.4",
                        "1.2.3.4 ", "1.2.3.x", "-1.2.3.4", "+1.2.3.4", "4294967296.0.0.0", "abc"})
    EXPECT_FALSE(is_installed_runtime_version(v)) << '"' << v << '"';
}

TEST(WinRuntimeDialog, ThreeParagraphsWithTheDownloadLink) {
  EXPECT_EQ(kRuntimeMissingTitle, "Error");
  const std::string url = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/#download-section";
  EXPECT_EQ(kRuntimeDownloadUrl, url);
  EXPECT_EQ(runtime_missing_text(),
            "Could not find the WebView2 Runtime.\n\n"
            "Make sure it is installed or download it from <a href=\"" +
                url + "\">" + url +
                "</a>\n\n"
                "You may have it installed on another user account, but it is not available for this one.\n");
}
