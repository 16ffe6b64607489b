#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "app/definition.hpp"
#include "app/source.hpp"
#include "platform/failure.hpp"
#include "png_util.hpp"

using namespace orvane;

namespace {
const AppDefinition& definition() {
  static const AppDefinition d = build_app_definition();
  return d;
}
}  // namespace

TEST(Definition, Identity) {
  const auto& id = definition().settings.identity;
  EXPECT_EQ(id.product_name, "orvane-tech-preview");
  EXPECT_EQ(id.version, "0.1.0");
  EXPECT_EQ(id.identifier, "com.orvane.tech-preview");
  EXPECT_FALSE(id.main_binary_name);
}

TEST(Definition, TheOneWindowAndItsFiveChoices) {
  const auto& windows = definition().settings.windows;
  ASSERT_EQ(windows.size(), 1u);
  const WindowSettings& w = windows[0];
  EXPECT_EQ(w.title, "orvane - Graph Visualization(Tech Preview)");
  EXPECT_EQ(w.title.size(), 42u);
  EXPECT_EQ(w.width, 1000.0);
  EXPECT_EQ(w.height, 700.0);
  EXPECT_EQ(w.minWidth, 800.0);
  EXPECT_EQ(w.minHeight, 600.0);
  // Everything else is what a missing key gives.
  WindowSettings expected;
  expected.title = w.title;
  expected.width = 1000.0;
  expected.height = 700.0;
  expected.minWidth = 800.0;
  expected.minHeight = 600.0;
  EXPECT_EQ(w, expected);
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, (WindowUrl{WindowUrl::Kind::app, "index.html"}));
  EXPECT_TRUE(w.dragDropEnabled && w.resizable && w.decorations && w.visible && w.focus);
  EXPECT_FALSE(w.center || w.maximized || w.fullscreen || w.zoomHotkeysEnabled || w.useHttpsScheme);
  EXPECT_FALSE(w.devtools || w.x || w.y || w.maxWidth || w.maxHeight || w.theme || w.additionalBrowserArgs);
}

TEST(Definition, SecurityBuildBundleAndPlugins) {
  const AppSettings& s = definition().settings;
  EXPECT_FALSE(s.security.csp);
  EXPECT_FALSE(s.security.dev_csp);
  EXPECT_FALSE(s.security.headers);
  EXPECT_TRUE(s.security.capabilities.empty());
  EXPECT_FALSE(s.security.disable_policy_modification);
  EXPECT_FALSE(s.security.local_files.enabled);
  EXPECT_TRUE(s.security.local_files.scope.empty());
  EXPECT_FALSE(s.security.freeze_prototype);
  EXPECT_FALSE(s.app.tray_icon);
  EXPECT_FALSE(s.app.global_script_object);
  EXPECT_EQ(s.build.frontend_dist, "../dist");
  EXPECT_FALSE(s.build.dev_url);
  EXPECT_TRUE(s.bundle.active);
  EXPECT_EQ(s.bundle.icon, std::vector<std::string>{"icons/icon.ico"});
  EXPECT_EQ(s.bundle.windows.webview_install_mode, WebviewInstallMode::download_bootstrapper);
  EXPECT_FALSE(s.bundle.windows.fixed_runtime_path);  // the installed runtime is used
  EXPECT_TRUE(s.plugins.empty());
}

TEST(Definition, PackageInformation) {
  const auto& p = definition().package;
  EXPECT_EQ(p.name, "orvane-tech-preview");
  EXPECT_NE(p.name.data(), definition().settings.identity.product_name.data());  // a copy of its own
  EXPECT_EQ(p.version, (Version{0, 1, 0, "", ""}));
  EXPECT_EQ(p.authors, "ORVANE Team");
  EXPECT_EQ(p.description, "Plexa PoC - Graph Visualization Demo");
  EXPECT_EQ(p.package_name, "plexa-poc");
}

TEST(Definition, AbsentParts) {
  EXPECT_FALSE(definition().app_icon);
  EXPECT_FALSE(definition().global_scripts);
}

TEST(Definition, DefaultIconIsTheIcoImageReferencedInPlace) {
  const auto& icon = definition().default_window_icon;
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  ASSERT_EQ(icon->rgba.size(), 4096u);
  for (std::size_t i = 3; i < icon->rgba.size(); i += 4) ASSERT_EQ(icon->rgba[i], 255) << "pixel " << i / 4;
  // Two builds see the same bytes: constant data, not a copy.
  AppDefinition again = build_app_definition();
  EXPECT_EQ(again.default_window_icon->rgba.data(), icon->rgba.data());

  const auto rgb = testutil::ico_image_rgb(ORVANE_SOURCE_DIR "/config/icons/icon.ico", 32);
  ASSERT_EQ(rgb.size(), 32u * 32u * 3u);
  for (std::size_t p = 0; p < 32 * 32; ++p)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(icon->rgba[p * 4 + c], rgb[p * 3 + c]) << "pixel " << p << " channel " << c;
}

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

TEST(Definition, BuildOrder) {
  std::vector<BuildStep> seen;
  assemble_definition(generated_definition_source(), [&](BuildStep s) { seen.push_back(s); });
  EXPECT_EQ(seen, (std::vector<BuildStep>{BuildStep::identity, BuildStep::windows, BuildStep::other_settings,
                                          BuildStep::assets, BuildStep::package, BuildStep::catalogue,
                                          BuildStep::authority, BuildStep::record}));
}

TEST(Definition, VersionThatDoesNotParseFailsTheThread) {
  DefinitionSource src = generated_definition_source();
  src.version_text = "0.1";
  std::vector<BuildStep> seen;
  try {
    assemble_definition(src, [&](BuildStep s) { seen.push_back(s); });
    FAIL() << "no failure";
  } catch (const ThreadFailure& f) {
    EXPECT_NE(std::string(f.what()).find("expected a value but the result held an error: "), std::string::npos);
    EXPECT_NE(std::string(f.what()).find("expected '.' after minor version"), std::string::npos) << f.what();
    EXPECT_STREQ(f.where().file_name(), "src/app/assemble.cpp");
  }
  // Nothing past the package information was built.
  EXPECT_EQ(seen.back(), BuildStep::package);
}
