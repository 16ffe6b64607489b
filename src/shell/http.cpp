/*
 * Header lookups for requests and responses compare names by ASCII case only. find_header returns
 * a view into the vector's own value string, valid while that vector is unchanged.
 */
#include "shell/http.hpp"

namespace orvane {

bool equals_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Bytes outside A to Z, non-ASCII included, must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string_view> find_header(const std::vector<HttpHeader>& headers, std::string_view name) {
  for (const auto& h : headers)
    if (equals_ignore_case(h.name, name)) return std::string_view(h.value);
  return std::nullopt;
}

std::optional<std::string_view> WebResponse::header(std::string_view name) const { return find_header(headers, name); }

}  // namespace orvane
