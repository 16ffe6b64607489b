// Platform-free parts of the Windows web view set-up: finding the installed
// runtime's client library through a fake registry, the values the runtime
// is started with, and the dialog's text.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "shell/win32_rules/webview_runtime.hpp"

using namespace orvane;

namespace {

// The machine-wide key the lookup must ask first; the first test compares the query with this text
// character for character, so any change to the key inside the lookup fails there.
constexpr const char* kStateKeyMachine =
    R"(SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";
constexpr const char* kStateKeyUser =
    R"(Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5})";

// A registry that holds string values and records what it was asked.
struct FakeRegistry {
  // Entries keyed by root, key and value name; a query with no entry answers nullopt, as a missing
  // registry value would.
  std::map<std::tuple<RegistryRoot, std::string, std::string>, std::string> values;
  // Every query in the order it was made, whether it found a value or not.
  std::vector<std::tuple<RegistryRoot, std::string, std::string>> asked;

  // The reader captures this, so it must not outlive the registry; each call logs its query before
  // looking it up.
  RegistryStringReader reader() {
    return [this](RegistryRoot root, std::string_view key, std::string_view value) -> std::optional<std::string> {
      asked.emplace_back(root, std::string(key), std::string(value));
      auto it = values.find({root, std::string(key), std::string(value)});
      if (it == values.end()) return std::nullopt;
      return it->second;
    };
  }
  // Both setters write the value name EBWebView, the only name the lookup is expected to read.
  void set_machine(std::string v) {
    values[{RegistryRoot::local_machine, kStateKeyMachine, "EBWebView"}] = std::move(v);
  }
  void set_user(std::string v) { values[{RegistryRoot::current_user, kStateKeyUser, "EBWebView"}] = std::move(v); }
};

constexpr const char* kMachineFolder = R"(C:\Program Files (x86)\Microsoft\EdgeWebView\Application\120.0.2210.91)";
constexpr const char* kUserFolder = R"(C:\Users\u\AppData\Local\Microsoft\EdgeWebView\Application\119.0.2151.97)";

// Plain concatenation with no normalising, so a folder written with forward slashes keeps them in
// the expected path, as the C:/x case requires.
std::string library_in(const std::string& folder) { return folder + R"(\EBWebView\x64\EmbeddedBrowserWebView.dll)"; }

}  // namespace

TEST(WinRuntimeLookup, AsksTheMachineKeyThenTheUserKey) {
  FakeRegistry reg;
  EXPECT_TRUE(runtime_library_candidates(reg.reader()).empty());
  ASSERT_EQ(reg.asked.size(), 2u);
  EXPECT_EQ(reg.asked[0],
            std::make_tuple(RegistryRoot::local_machine, std::string(kStateKeyMachine), std::string("EBWebView")));
  EXPECT_EQ(reg.asked[1],
            std::make_tuple(RegistryRoot::current_user, std::string(kStateKeyUser), std::string("EBWebView")));
}

// The expected lists keep the machine entry ahead of the user one although 120 is newer than 119,
// so order comes from where the entry was found, not from its version. A trailing backslash leaves
// an empty last part and no library, and a bare version with no folder is still accepted.
TEST(WinRuntimeLookup, EachEntryThatNamesAnAcceptedVersionGivesItsLibraryInOrder) {
  const std::string machine = kMachineFolder, user = kUserFolder;
  struct Case {
    std::optional<std::string> machine, user;
    std::vector<std::string> libraries;
  } cases[] = {
      {machine, std::nullopt, {library_in(machine)}},
      {std::nullopt, user, {library_in(user)}},
      {machine, user, {library_in(machine), library_in(user)}},
      // What an uninstalled runtime can leave behind: a folder that names
      // no version, or nothing at all.
      {R"(C:\Program Files (x86)\Microsoft\EdgeWebView\Application)", user, {library_in(user)}},
      {"", user, {library_in(user)}},
      {R"(C:\x\120.0.2210.91\)", std::nullopt, {}},
      // The oldest accepted version and the one just before it.
      {R"(C:\x\86.0.616.0)", R"(C:\y\86.0.615.99)", {library_in(R"(C:\x\86.0.616.0)")}},
      {R"(C:\x\85.9.9999.9999)", std::nullopt, {}},
      {R"(C:\x\86.1.0.0)", std::nullopt, {library_in(R"(C:\x\86.1.0.0)")}},
      {R"(C:/x/120.0.2210.91)", std::nullopt, {library_in(R"(C:/x/120.0.2210.91)")}},
      {"120.0.2210.91", std::nullopt, {library_in("120.0.2210.91")}},
  };
  for (const auto& c : cases) {
    FakeRegistry reg;
    if (c.machine) reg.set_machine(*c.machine);
    if (c.user) reg.set_user(*c.user);
    EXPECT_EQ(runtime_library_candidates(reg.reader()), c.libraries)
        << c.machine.value_or("(none)") << " / " << c.user.value_or("(none)");
  }
}

// 4294967295 is the largest 32-bit unsigned value and one more is refused, so each of the four
// parts must fit in 32 bits; signs, spaces and empty parts are refused too.
TEST(WinRuntimeLookup, OnlyFourDecimalPartsAreAVersion) {
  EXPECT_EQ(parse_runtime_version("120.0.2210.91"), (RuntimeVersion{120, 0, 2210, 91}));
  EXPECT_EQ(parse_runtime_version("4294967295.0.0.0"), (RuntimeVersion{4294967295u, 0, 0, 0}));
  for (const char* v : {"", "1.2.3", "1.2.3.4.5", "1..2.3", ".1.2.3", "1.2.3.", " 1.2.3.4", "1.2.3.4 ", "1.2.3.x",
                        "-1.2.3.4", "+1.2.3.4", "4294967296.0.0.0", "abc"})
    EXPECT_EQ(parse_runtime_version(v), std::nullopt) << '"' << v << '"';
}

// 62 and 42 are the lengths of the two space-separated arguments in the expected text, so each
// constant is pinned to exactly one of them.
TEST(WinRuntimeStart, TheArgumentTextAndTheTargetVersion) {
  EXPECT_EQ(runtime_start_arguments(), "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
                                       "--autoplay-policy=no-user-gesture-required");
  EXPECT_EQ(kDefaultBrowserFeatures.size(), 62u);
  EXPECT_EQ(kAutoplayArgument.size(), 42u);
  // The version the shell says it needs is one its own lookup accepts.
  EXPECT_EQ(parse_runtime_version(kMinimumRuntimeVersionText), kMinimumRuntimeVersion);
}

TEST(WinRuntimeStart, TheUserDataFolderIsTheIdentifierUnderLocalAppData) {
  const std::string id = "com.orvane.tech-preview";
  EXPECT_EQ(user_data_folder(R"(C:\Users\u\AppData\Local)", id), R"(C:\Users\u\AppData\Local\com.orvane.tech-preview)");
  EXPECT_EQ(user_data_folder(R"(D:\)", id), R"(D:\com.orvane.tech-preview)");
  EXPECT_EQ(user_data_folder(std::nullopt, id), std::nullopt);
  EXPECT_EQ(user_data_folder("", id), std::nullopt);
}

// The code is printed as eight upper-case hex digits, zero-padded, so 0x1A comes out as
// 0x0000001A.
TEST(WinRuntimeStart, AFailureIsOneLineWithTheHresultInHex) {
  EXPECT_EQ(web_view_failure_line("environment", 0x80070002u),
            "orvane: cannot create the web view's environment: HRESULT 0x80070002\n");
  EXPECT_EQ(web_view_failure_line("controller", 0x1Au),
            "orvane: cannot create the web view's controller: HRESULT 0x0000001A\n");
  EXPECT_EQ(hresult_text(0x8001010Eu), "HRESULT 0x8001010E");
}

// The address appears twice, once as the link target and once as its text, and the whole text ends
// with a newline.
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
