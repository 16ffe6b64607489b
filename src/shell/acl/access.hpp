// Whether a calling page may use a command: the lookup that the per-call
// check makes in the authority's allowed and denied commands.
#pragma once
#include <string_view>

#include "shell/acl/authority.hpp"

namespace orvane {

struct CallerIdentity {
  std::string_view window_label;
  std::string_view webview_label;
  bool local = false;    // the page shows an address on the shell's local origin
  std::string_view url;  // the page's address
};

// A window or web view label or remote address against one pattern entry of
// a grant: the text itself, with "*" standing for any run of characters.
bool scope_pattern_matches(std::string_view pattern, std::string_view text);

bool scope_applies(const CallerScope& scope, const CallerIdentity& caller);

// Refusals first: a refusal stored for the name means no access, whatever
// the grants say and whichever page asks. Otherwise access needs a grant that
// applies to the calling window or web view and origin.
bool has_access(const PermissionAuthority& authority, std::string_view command, const CallerIdentity& caller);

}  // namespace orvane
