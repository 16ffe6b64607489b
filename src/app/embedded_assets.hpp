// The page files compiled in from the page folder that config/app.json
// names. The build generates the definition of this function.
#pragma once
#include "shell/assets/asset_table.hpp"

namespace orvane {

AssetTable embedded_asset_table();

}  // namespace orvane
