/*
 * Checks the application definition against the values the configuration fixes: every window key,
 * the other settings groups, the package information, the window icon's pixels, the order of build
 * steps, and that a version text that does not parse fails with a ThreadFailure. Most tests read
 * one definition, built once and cached by definition(). The tests on sharing, equality, order and
 * failure call build_app_definition or assemble_definition themselves. The shown overloads turn
 * each field into text so that each expectation compares two strings, and kWindowKeys pairs each
 * window key with a reader and the value a missing key gets.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/source.hpp"
#include "portable/failure.hpp"
#include "png_util.hpp"

using namespace orvane;

namespace {
// The function-local static is built on the first call, and the language makes that initialisation
// thread-safe; every later call returns the same object, so all tests that use it share one build.
const AppDefinition& definition() {
  static const AppDefinition d = build_app_definition();
  return d;
}

// Values as text, so that a row of the tables below reads like the
// description of the setting it checks.
std::string shown(bool v) { return v ? "on" : "off"; }
// "%g" drops a trailing ".0", so 800.0 shows as "800" and the tables can write sizes as plain
// whole numbers; with the default precision of six digits the text fits well inside the buffer.
std::string shown(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
// The quotes keep an empty text ("") apart from an absent value, which shows as absent without
// quotes.
std::string shown(const std::string& v) { return "\"" + v + "\""; }
// Quotes each element and joins them with ", ", so {"icons/icon.ico"} shows as ["icons/icon.ico"]
// and an empty list shows as [].
std::string shown(const std::vector<std::string>& v) {
  std::string out;
  // Every shown element is at least its two quotes, so out is empty only before the first element,
  // which therefore gets no separator.
  for (const auto& s : v) out += (out.empty() ? "" : ", ") + shown(s);
  return "[" + out + "]";
}
// Only emptiness is told apart; a map with entries shows its size and never its contents.
std::string shown(const std::map<std::string, std::string>& v) {
  return v.empty() ? "{}" : "a map of " + std::to_string(v.size());
}
// Any kind other than app shows as external.
std::string shown(const WindowUrl& v) {
  return (v.kind == WindowUrl::Kind::app ? "app " : "external ") + shown(v.value);
}
std::string shown(Theme v) { return v == Theme::light ? "light" : "dark"; }
// Any style that is neither visible nor transparent shows as overlay.
std::string shown(TitleBarStyle v) {
  return v == TitleBarStyle::visible ? "visible" : v == TitleBarStyle::transparent ? "transparent" : "overlay";
}
// The standard style is spelled "default", as the configuration spells it.
std::string shown(ScrollBarStyle v) { return v == ScrollBarStyle::standard ? "default" : "fluentOverlay"; }
// Only the download-bootstrapper mode gets its own name; every other mode shows as "another mode",
// so a row can confirm only that one mode.
std::string shown(WebviewInstallMode v) {
  return v == WebviewInstallMode::download_bootstrapper ? "downloadBootstrapper" : "another mode";
}
// Fallback for records that have no overload of their own: their contents are never compared, only
// whether they are there.
template <class T> std::string shown(const T&) {
  return "present";  // records whose inner values no setting of this system fixes
}
// Partial ordering prefers this overload to the const T& fallback for any optional, so an optional
// shows its inner value, or "absent" when it is empty.
template <class T> std::string shown(const std::optional<T>& v) { return v ? shown(*v) : "absent"; }

// One row of the window table: the key name, a reader that shows that field of a window, and the
// text expected when the key is missing.
struct WindowKey {
  const char* key;
  std::string (*value)(const WindowSettings&);
  const char* missing;  // the value a missing key gets
};

// #name gives both the row's key text and the field the lambda reads, so each name must be a
// WindowSettings member and must also match the keys of kWindowChoices. The lambda captures
// nothing, so it converts to the plain function pointer in WindowKey.
#define KEY(name, missing)                                                \
  WindowKey {                                                             \
#name, [](const WindowSettings& w) { return shown(w.name); }, missing \
  }

// Every key of a window, in the record's order, with the value that a
// missing key gets.
const WindowKey kWindowKeys[] = {
    KEY(label, "\"main\""),
    KEY(create, "on"),
    KEY(url, "app \"index.html\""),
    KEY(userAgent, "absent"),
    KEY(dragDropEnabled, "on"),
    KEY(center, "off"),
    KEY(x, "absent"),
    KEY(y, "absent"),
    KEY(width, "800"),
    KEY(height, "600"),
    KEY(minWidth, "absent"),
    KEY(minHeight, "absent"),
    KEY(maxWidth, "absent"),
    KEY(maxHeight, "absent"),
    KEY(preventOverflow, "absent"),
    KEY(resizable, "on"),
    KEY(maximizable, "on"),
    KEY(minimizable, "on"),
    KEY(closable, "on"),
    // The shell's own title; what it says is the shell's choice.
    KEY(title, "\"orvane window\""),
    KEY(fullscreen, "off"),
    KEY(focus, "on"),
    KEY(focusable, "on"),
    KEY(transparent, "off"),
    KEY(maximized, "off"),
    KEY(visible, "on"),
    KEY(decorations, "on"),
    KEY(alwaysOnBottom, "off"),
    KEY(alwaysOnTop, "off"),
    KEY(visibleOnAllWorkspaces, "off"),
    KEY(contentProtected, "off"),
    KEY(skipTaskbar, "off"),
    KEY(windowClassname, "absent"),
    KEY(theme, "absent"),
    KEY(titleBarStyle, "visible"),
    KEY(trafficLightPosition, "absent"),
    KEY(hiddenTitle, "off"),
    KEY(acceptFirstMouse, "off"),
    KEY(tabbingIdentifier, "absent"),
    KEY(additionalBrowserArgs, "absent"),
    KEY(shadow, "on"),
    KEY(windowEffects, "absent"),
    KEY(incognito, "off"),
    KEY(parent, "absent"),
    KEY(proxyUrl, "absent"),
    KEY(zoomHotkeysEnabled, "off"),
    KEY(browserExtensionsEnabled, "off"),
    KEY(useHttpsScheme, "off"),
    KEY(devtools, "absent"),
    KEY(backgroundColor, "absent"),
    KEY(backgroundThrottling, "absent"),
    KEY(javascriptDisabled, "off"),
    KEY(allowLinkPreview, "on"),
    KEY(disableInputAccessoryView, "off"),
    KEY(dataDirectory, "absent"),
    KEY(dataStoreIdentifier, "absent"),
    KEY(scrollBarStyle, "default"),
};
#undef KEY

// The window's own choices; every other key is at its missing-key value.
const std::map<std::string, std::string> kWindowChoices = {
    {"title", "\"orvane - Graph Visualization(Tech Preview)\""},
    {"width", "1000"},
    {"height", "700"},
    {"minWidth", "800"},
    {"minHeight", "600"},
};

}  // namespace

// A value-initialised WindowSettings stands for a window whose keys are all missing; a failing row
// is named by its key.
TEST(Definition, AMissingWindowKeyGetsItsValue) {
  const WindowSettings missing{};
  for (const WindowKey& k : kWindowKeys) EXPECT_EQ(k.value(missing), k.missing) << k.key;
}

// Each key must equal the window's own choice when kWindowChoices lists one, and its missing-key
// value otherwise. A key that moves away from its missing value without being added to
// kWindowChoices therefore fails here.
TEST(Definition, TheOneWindowAndItsFiveChoices) {
  const auto& windows = definition().settings.windows;
  ASSERT_EQ(windows.size(), 1u);
  const WindowSettings& w = windows[0];
  for (const WindowKey& k : kWindowKeys) {
    const auto choice = kWindowChoices.find(k.key);
    EXPECT_EQ(k.value(w), choice != kWindowChoices.end() ? choice->second : k.missing) << k.key;
  }
  // The chosen title text has 42 characters, and the stored title must hold exactly those.
  EXPECT_EQ(w.title.size(), 42u);
}

// Each row holds a readable name, the field's shown value and the expected text, so a failure
// names the setting in words.
TEST(Definition, TheOtherSettingsGroups) {
  const AppSettings& s = definition().settings;
  const struct {
    const char* setting;
    std::string value;
    const char* expected;
  } rows[] = {
      {"product name", shown(s.identity.product_name), "\"orvane-tech-preview\""},
      {"version text", shown(s.identity.version), "\"0.1.0\""},
      {"application identifier", shown(s.identity.identifier), "\"com.orvane.tech-preview\""},
      {"main executable name override", shown(s.identity.main_binary_name), "absent"},
      {"content security policy", shown(s.security.csp), "absent"},
      {"development content security policy", shown(s.security.dev_csp), "absent"},
      {"extra response headers", shown(s.security.headers), "absent"},
      {"capability list", shown(s.security.capabilities), "[]"},
      {"policy-modification switch", shown(s.security.disable_policy_modification), "off"},
      {"local-file protocol", shown(s.security.local_files.enabled), "off"},
      {"local-file protocol scope", shown(s.security.local_files.scope), "[]"},
      {"prototype freeze", shown(s.security.freeze_prototype), "off"},
      {"tray icon", shown(s.app.tray_icon), "absent"},
      {"global script object", shown(s.app.global_script_object), "off"},
      {"macOS switch", shown(s.app.macos_private_api), "off"},
      {"Linux switch", shown(s.app.linux_single_instance_dbus), "off"},
      {"front-end folder", shown(s.build.frontend_dist), "\"../dist\""},
      {"development URL", shown(s.build.dev_url), "absent"},
      {"before-build command", shown(s.build.before_build_command), "absent"},
      {"before-development command", shown(s.build.before_dev_command), "absent"},
      {"build features", shown(s.build.features), "[]"},
      {"packaging switch", shown(s.bundle.active), "on"},
      {"icon list", shown(s.bundle.icon), "[\"icons/icon.ico\"]"},
      {"bundle targets", shown(s.bundle.targets), "[]"},
      {"WebView2 installation mode", shown(s.bundle.windows.webview_install_mode), "downloadBootstrapper"},
      {"bootstrapper runs silently", shown(s.bundle.windows.webview_install_silent), "on"},
      {"fixed-runtime folder", shown(s.bundle.windows.fixed_runtime_path), "absent"},
      {"downgrades allowed", shown(s.bundle.windows.allow_downgrades), "off"},
      {"certificate thumbprint", shown(s.bundle.windows.certificate_thumbprint), "absent"},
      {"timestamp URL", shown(s.bundle.windows.timestamp_url), "absent"},
      {"plug-in settings", shown(s.plugins), "{}"},
  };
  // A failing row is reported by its readable name.
  for (const auto& row : rows) EXPECT_EQ(row.value, row.expected) << row.setting;
}

// The package name matches the product name's text, and its version has been parsed into three
// numbers and two empty texts.
TEST(Definition, PackageInformation) {
  const auto& p = definition().package;
  EXPECT_EQ(p.name, "orvane-tech-preview");
  // Different buffers show that the package name has storage of its own and does not share the
  // product name's bytes.
  EXPECT_NE(p.name.data(), definition().settings.identity.product_name.data());  // a copy of its own
  EXPECT_EQ(p.version, (Version{0, 1, 0, "", ""}));
  EXPECT_EQ(p.authors, "ORVANE Team");
  EXPECT_EQ(p.description, "Plexa PoC - Graph Visualization Demo");
  EXPECT_EQ(p.package_name, "plexa-poc");
}

// Both parts must be empty in this definition.
TEST(Definition, AbsentParts) {
  EXPECT_FALSE(definition().app_icon);
  EXPECT_FALSE(definition().global_scripts);
}

// The icon is 32 by 32 RGBA, so 32*32*4 = 4096 bytes. Every fourth byte from index 3 is alpha and
// must be 255 (fully opaque). The red, green and blue bytes must match the 32-pixel image decoded
// from the icon file.
TEST(Definition, DefaultIconIsTheIcoImageReferencedInPlace) {
  const auto& icon = definition().default_window_icon;
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  ASSERT_EQ(icon->rgba.size(), 4096u);
  // Index i is the alpha byte of pixel i/4; for example, i = 7 is pixel 1. ASSERT stops at the
  // first pixel that is not opaque.
  for (std::size_t i = 3; i < icon->rgba.size(); i += 4) ASSERT_EQ(icon->rgba[i], 255) << "pixel " << i / 4;
  // Two builds see the same bytes: constant data, not a copy.
  AppDefinition again = build_app_definition();
  // Equal data pointers from two separate builds mean the pixels are the same constant bytes and
  // are not copied per build.
  EXPECT_EQ(again.default_window_icon->rgba.data(), icon->rgba.data());

  // The decoder returns three bytes per pixel, so a 32 by 32 image gives 3072 bytes.
  const auto rgb = testutil::ico_image_rgb(ORVANE_SOURCE_DIR "/config/icons/icon.ico", 32);
  ASSERT_EQ(rgb.size(), 32u * 32u * 3u);
  // Pixel p's channel c sits at p*4+c in the RGBA data and at p*3+c in the RGB data; the RGBA
  // alpha byte at p*4+3 has no counterpart.
  for (std::size_t p = 0; p < 32 * 32; ++p)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(icon->rgba[p * 4 + c], rgb[p * 3 + c]) << "pixel " << p << " channel " << c;
}

// Two builds must have equal settings, package and catalogue, and the same asset keys in the same
// order. Equal asset data pointers show that the assets are shared constant bytes and not copies
// made per build.
TEST(Definition, TwoBuildsAreEqual) {
  AppDefinition a = build_app_definition();
  AppDefinition b = build_app_definition();
  EXPECT_EQ(a.settings, b.settings);
  EXPECT_EQ(a.package, b.package);
  EXPECT_EQ(a.authority.catalogue(), b.authority.catalogue());
  ASSERT_EQ(a.assets.entries().size(), b.assets.entries().size());
  for (std::size_t i = 0; i < a.assets.entries().size(); ++i) {
    EXPECT_EQ(a.assets.entries()[i].key, b.assets.entries()[i].key);
    EXPECT_EQ(a.assets.entries()[i].data.data(), b.assets.entries()[i].data.data());
  }
}

// assemble_definition reports each step to the callback as it starts. The steps must arrive in
// exactly this order, from identity through to the final record.
TEST(Definition, BuildOrder) {
  std::vector<BuildStep> seen;
  assemble_definition(generated_definition_source(), [&](BuildStep s) { seen.push_back(s); });
  EXPECT_EQ(seen, (std::vector<BuildStep>{BuildStep::identity, BuildStep::windows, BuildStep::other_settings,
                                          BuildStep::assets, BuildStep::package, BuildStep::catalogue,
                                          BuildStep::authority, BuildStep::record}));
}

// "0.1" lacks a patch number, so parsing it fails. The failure's text must hold the wrapper's
// fixed prefix and the parser's own reason, and its location must be the assembly source file.
TEST(Definition, VersionThatDoesNotParseFailsTheThread) {
  DefinitionSource src = generated_definition_source();
  src.version_text = "0.1";
  std::vector<BuildStep> seen;
  try {
    assemble_definition(src, [&](BuildStep s) { seen.push_back(s); });
    FAIL() << "no failure";
  } catch (const ThreadFailure& f) {
    EXPECT_NE(std::string(f.what()).find("expected a value but the result held an error: "), std::string::npos);
    // f.what() is streamed on failure so that the whole message can be read.
    EXPECT_NE(std::string(f.what()).find("expected '.' after minor version"), std::string::npos) << f.what();
    // where() carries the source location recorded when the failure was raised; only its file name
    // is compared.
    EXPECT_STREQ(f.where().file_name(), "src/app/assemble.cpp");
  }
  // Nothing past the package information was built.
  EXPECT_EQ(seen.back(), BuildStep::package);
}
