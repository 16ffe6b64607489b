#include "shell/assets/asset_table.hpp"

namespace orvane {

std::optional<std::vector<std::uint8_t>> AssetTable::fetch(std::string_view) const { return std::nullopt; }

std::vector<ScriptDigest> AssetTable::digests_for(std::string_view) const {
  return {global_digests_.begin(), global_digests_.end()};
}

}  // namespace orvane
