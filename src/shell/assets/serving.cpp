#include "shell/assets/serving.hpp"

namespace orvane {

Expected<AssetLookup, std::string> asset_lookup(const AssetTable&, std::string_view raw_path,
                                                const std::optional<std::string>&) {
  return unexpected("asset not found: " + std::string(raw_path));
}

WebResponse asset_protocol_handler(const AssetTable&, std::string_view, const WebRequest&) {
  return WebResponse{500, "Internal Server Error", {}, {}};
}

WebResponse bad_request_response() { return WebResponse{400, "Bad Request", {}, {}}; }

}  // namespace orvane
