/*
 * Decides whether a caller may use a command, from the authority's refusal and grant maps.
 * has_access looks the command up by name and tests each grant's caller scope with scope_applies.
 * scope_applies matches origin and labels with the single-wildcard glob in scope_pattern_matches.
 */
#include "shell/acl/access.hpp"

#include <algorithm>

namespace orvane {

bool scope_pattern_matches(std::string_view pattern, std::string_view text) {
  // Greedy glob with one back-tracking point: linear in practice, and never
  // worse than pattern length times text length.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    // On "*", the loop remembers where the star sits and where the text was; on a later mismatch
    // the star absorbs one more character. For "a*b" against "axb", the star takes "x" and "b"
    // then matches.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {
bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return scope_pattern_matches(pattern, text); });
}
}  // namespace

bool scope_applies(const CallerScope& scope, const CallerIdentity& caller) {
  const bool origin_fits =
      scope.local_origin ? caller.local : !caller.local && any_matches(scope.remote_urls, caller.url);
  if (!origin_fits) return false;
  // A scope with no window patterns and no web view patterns never applies.
  return any_matches(scope.windows, caller.window_label) || any_matches(scope.webviews, caller.webview_label);
}

bool has_access(const PermissionAuthority& authority, std::string_view command, const CallerIdentity& caller) {
  // The maps use std::string keys with the default comparator, so lookup needs a std::string.
  const std::string name(command);
  if (authority.denied_commands().contains(name)) return false;
  const auto& allowed = authority.allowed_commands();
  auto it = allowed.find(name);
  return it != allowed.end() && std::any_of(it->second.begin(), it->second.end(),
                                            [&](const CallerScope& s) { return scope_applies(s, caller); });
}

}  // namespace orvane
