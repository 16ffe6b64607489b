// From the path of a request to the keys of the asset table.
#pragma once
#include <string>
#include <string_view>

namespace orvane {

// The bytes read as UTF-8, each invalid sequence (its maximal valid prefix)
// replaced by U+FFFD.
std::string utf8_with_replacement(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// The raw request path made into the path that the lookup works with: one
// trailing "/" removed, percent-decoded, made valid UTF-8, then one leading
// "/" removed; "index.html" when nothing is left.
std::string normalise_request_path(std::string_view raw_path);

// The table key for a candidate text: parts split at "/" and "\", empty and
// "." parts dropped, ".." kept, joined behind a "/". A leading Windows drive
// ("C:") or share ("\\server\share") stays in front in place of the "/", so
// such a text never names an entry.
std::string asset_key(std::string_view text);

}  // namespace orvane
