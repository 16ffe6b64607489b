// The constant data from which the definition is assembled. The build
// generates one DefinitionSource from config/; assemble_definition turns it
// into the record on the worker thread.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/embedded_assets.hpp"
#include "shell/definition.hpp"

namespace orvane {

struct DefinitionSource {
  std::string_view product_name;
  std::string_view version_text;
  std::string_view identifier;
  std::optional<std::string_view> main_binary_name;
  std::vector<WindowSettings> (*make_windows)();
  // Security settings, further switches, build, bundle and plug-in settings.
  void (*fill_settings)(AppSettings&);
  AssetTable (*make_assets)();
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
  std::span<const std::uint8_t> icon_rgba;
  std::uint32_t icon_width;
  std::uint32_t icon_height;
  PermissionSet (*make_permission_set)();
};

const DefinitionSource& generated_definition_source();

// Steps, as assemble_definition reports them to an observer.
enum class BuildStep { identity, windows, other_settings, assets, package, catalogue, authority, record };

AppDefinition assemble_definition(const DefinitionSource& src, const std::function<void(BuildStep)>& observe = nullptr);

// The definition from config/ and dist/, assembled from the generated
// source. Runs on the worker thread.
AppDefinition build_app_definition();

}  // namespace orvane
