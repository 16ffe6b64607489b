// What pages may call on the native side: the application's permission set,
// the shell's own catalogue of permissions for its built-in commands, and the
// authority that the per-call check reads.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// Which calling pages a grant or refusal applies to.
struct CallerScope {
  bool local_origin = true;              // the shell's own origin, else remote
  std::vector<std::string> remote_urls;  // patterns for remote pages
  std::vector<std::string> windows;      // window labels
  std::vector<std::string> webviews;     // web view labels
  bool operator==(const CallerScope&) const = default;
};

struct ScopeValue {
  std::string json;  // the scope's value as JSON text
  bool operator==(const ScopeValue&) const = default;
};

struct PermissionSet {
  std::map<std::string, std::vector<CallerScope>> allowed_commands;
  std::map<std::string, std::vector<CallerScope>> denied_commands;
  std::map<std::string, ScopeValue> command_scopes;
  std::map<std::string, ScopeValue> global_scopes;
  bool app_commands_governed = false;
  bool operator==(const PermissionSet&) const = default;
};

struct Permission {
  std::string identifier;
  std::vector<std::string> allowed;  // command names
  std::vector<std::string> denied;
  std::optional<std::string> description;
  std::optional<std::vector<ScopeValue>> scope_allow;
  std::optional<std::vector<ScopeValue>> scope_deny;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint64_t> version;
  bool operator==(const Permission&) const = default;
};

struct CatalogueSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;
  bool operator==(const CatalogueSet&) const = default;
};

struct CatalogueGroup {
  std::optional<CatalogueSet> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, CatalogueSet> sets;
  std::optional<std::string> global_scope_schema;  // JSON text
  bool operator==(const CatalogueGroup&) const = default;
};

using PermissionCatalogue = std::map<std::string, CatalogueGroup>;

// The shell's own catalogue for its built-in commands, built from constants.
PermissionCatalogue build_permission_catalogue();

class PermissionAuthority {
 public:
  PermissionAuthority() = default;
  PermissionAuthority(PermissionCatalogue catalogue, PermissionSet set);

  // What the per-call check reads.
  const std::map<std::string, std::vector<CallerScope>>& allowed_commands() const { return allowed_; }
  const std::map<std::string, std::vector<CallerScope>>& denied_commands() const { return denied_; }
  bool app_commands_governed() const { return app_commands_governed_; }

  // What the authority holds and nothing in the shell reads after it is
  // built; only the tests look at it, to see what was kept.
  const PermissionCatalogue& catalogue() const { return catalogue_; }
  const std::map<std::string, ScopeValue>& command_scopes() const { return command_scopes_; }
  const std::map<std::string, ScopeValue>& global_scopes() const { return global_scopes_; }
  // One empty slot per command scope, in key order; no command of this
  // application resolves a scope, so none is ever filled.
  const std::vector<std::optional<ScopeValue>>& command_scope_cache() const { return command_scope_cache_; }
  const std::optional<ScopeValue>& global_scope_cache() const { return global_scope_cache_; }

 private:
  PermissionCatalogue catalogue_;
  std::map<std::string, std::vector<CallerScope>> allowed_;
  std::map<std::string, std::vector<CallerScope>> denied_;
  std::map<std::string, ScopeValue> command_scopes_;
  std::map<std::string, ScopeValue> global_scopes_;
  std::vector<std::optional<ScopeValue>> command_scope_cache_;
  std::optional<ScopeValue> global_scope_cache_;
  bool app_commands_governed_ = false;
};

}  // namespace orvane
