// How the shell answers the web view's requests to its embedded-content
// origin from the asset table: path rules, fallbacks, content types.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "portable/expected.hpp"
#include "shell/assets/asset_table.hpp"
#include "shell/http.hpp"

namespace orvane {

struct AssetLookup {
  std::vector<std::uint8_t> bytes;
  std::string content_type;
  // A policy header text for a page. The lookup produces one only from a
  // content security policy of the security settings, and those carry none:
  // the part stays so that the answer's form is complete, and is empty.
  std::optional<std::string> csp;
};

// Normalises the raw request path, walks the candidates and picks the
// content type. The error text is "asset not found: " + path.
Expected<AssetLookup, std::string> asset_lookup(const AssetTable& table, std::string_view raw_path);

// The answer to one request. origin is the scheme, "://" and the host, with
// no trailing "/" ("app://localhost" on Linux, "http://app.localhost" on Windows).
WebResponse asset_protocol_handler(const AssetTable& table, std::string_view origin, const WebRequest& request);

// What the shell answers itself for a request it cannot read.
WebResponse bad_request_response();

}  // namespace orvane
