/*
 * Builds an AppDefinition from a DefinitionSource in a fixed order of steps, reporting each step
 * to an optional observer just before doing it. Identity and package text are copied into owned
 * strings, while windows, further settings, assets and the permission set come from the source's
 * function pointers. build_app_definition runs it on the generated source with no observer.
 */
#include "app/source.hpp"

#include "portable/failure.hpp"

namespace orvane {

AppDefinition assemble_definition(const DefinitionSource& src, const std::function<void(BuildStep)>& observe) {
  // A step is reported before its work, so an observer that saw a step knows every earlier step
  // returned.
  auto step = [&](BuildStep s) {
    if (observe) observe(s);
  };
  AppSettings settings;
  step(BuildStep::identity);
  settings.identity.product_name = std::string(src.product_name);
  settings.identity.version = std::string(src.version_text);
  settings.identity.identifier = std::string(src.identifier);
  if (src.main_binary_name) settings.identity.main_binary_name = std::string(*src.main_binary_name);

  step(BuildStep::windows);
  settings.windows = src.make_windows();

  step(BuildStep::other_settings);
  // Runs after identity and windows are set, so it receives settings that already hold them.
  src.fill_settings(settings);

  step(BuildStep::assets);
  AssetTable assets = src.make_assets();

  step(BuildStep::package);
  PackageInformation package;
  package.name = std::string(src.product_name);
  {
    // The lambda gives expect_value the SemverError's message when the version text does not
    // parse.
    std::string version_text(src.version_text);
    package.version = expect_value(parse_semver(version_text), [](const SemverError& e) { return e.message; });
  }
  package.authors = src.authors;
  package.description = src.description;
  package.package_name = src.package_name;

  step(BuildStep::catalogue);
  PermissionCatalogue catalogue = build_permission_catalogue();

  step(BuildStep::authority);
  PermissionAuthority authority(std::move(catalogue), src.make_permission_set());

  step(BuildStep::record);
  return AppDefinition{
      .settings = std::move(settings),
      .package = std::move(package),
      .default_window_icon = WindowIcon{src.icon_rgba, src.icon_width, src.icon_height},
      .app_icon = std::nullopt,
      .authority = std::move(authority),
      .assets = assets,
      .global_scripts = std::nullopt,
  };
}

AppDefinition build_app_definition() { return assemble_definition(generated_definition_source()); }

}  // namespace orvane
