// Platform-free rules of the Windows shell: the installer-kind query and
// the title bar's light or dark look.
#include <gtest/gtest.h>

#include <string>

#include "shell/win32_rules/installer_kind.hpp"
#include "shell/win32_rules/theme.hpp"

using namespace orvane;

// The match is exact: case, length and an embedded or trailing NUL all count. For example, "NSS\0"
// of length 4 is unknown.
TEST(WinInstallerKind, CodesAndEverythingElse) {
  struct Case {
    std::string code;
    InstallerKind kind;
  } cases[] = {
      {"DEB", InstallerKind::deb},
      {"RPM", InstallerKind::rpm},
      {"APP", InstallerKind::app},
      {"MSI", InstallerKind::msi},
      {"NSS", InstallerKind::nss},
      {"", InstallerKind::unknown},
      {"NS", InstallerKind::unknown},
      {"NSSS", InstallerKind::unknown},
      {"nss", InstallerKind::unknown},
      {"EXE", InstallerKind::unknown},
      {std::string("NS\0", 3), InstallerKind::unknown},
      {std::string("NSS\0", 4), InstallerKind::unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(installer_kind_of(c.code), c.kind) << '"' << c.code << '"';
}

// The enumerators' numeric values are checked: DEB is 0, NSS 4 and unknown 5, so reordering them
// fails this test.
TEST(WinInstallerKind, ReportedInTheOrderOfTheCodes) {
  EXPECT_EQ(static_cast<int>(installer_kind_of("DEB")), 0);
  EXPECT_EQ(static_cast<int>(installer_kind_of("NSS")), 4);
  EXPECT_EQ(static_cast<int>(InstallerKind::unknown), 5);
}

// Without a window theme, the title bar is dark only when the setting reads exactly 0 and high
// contrast is off. A missing setting counts as light. A window theme overrides the setting.
TEST(WinTheme, DarkTitleBarDecision) {
  struct Case {
    std::optional<Theme> theme;
    std::optional<std::uint32_t> apps_use_light_theme;
    bool high_contrast;
    bool dark;
  } cases[] = {
      {std::nullopt, 0u, false, true},             // dark applications
      {std::nullopt, 1u, false, false},            // light applications
      {std::nullopt, 0u, true, false},             // high contrast wins over dark
      {std::nullopt, std::nullopt, false, false},  // a system without the setting
      {std::nullopt, 7u, false, false},            // anything but 0 asks for light
      {Theme::dark, 1u, false, true},              // the window's own theme
      {Theme::light, 0u, false, false},
  };
  // 99 in the failure message marks a missing setting.
  for (const auto& c : cases)
    EXPECT_EQ(dark_title_bar(c.theme, c.apps_use_light_theme, c.high_contrast), c.dark)
        << c.apps_use_light_theme.value_or(99) << " hc " << c.high_contrast;
}

// Builds below 17763 get no attribute, 17763 to 18984 get 19, and from 18985 on get 20. The table
// pins both edges.
TEST(WinTheme, DarkModeAttributeByBuild) {
  struct Case {
    std::uint32_t build;
    std::optional<std::uint32_t> attribute;
  } cases[] = {
      {0, std::nullopt}, {17134, std::nullopt}, {17762, std::nullopt}, {17763, 19u}, {18362, 19u},
      {18984, 19u},      {18985, 20u},          {19041, 20u},          {22621, 20u},
  };
  for (const auto& c : cases) EXPECT_EQ(dark_mode_attribute(c.build), c.attribute) << c.build;
}
