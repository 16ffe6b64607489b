#include "shell/acl/authority.hpp"

namespace orvane {

PermissionCatalogue build_permission_catalogue() { return {}; }

PermissionAuthority::PermissionAuthority(PermissionCatalogue catalogue, PermissionSet set)
    : catalogue_(std::move(catalogue)),
      allowed_(std::move(set.allowed_commands)),
      denied_(std::move(set.denied_commands)),
      command_scopes_(std::move(set.command_scopes)),
      global_scopes_(std::move(set.global_scopes)),
      app_commands_governed_(set.app_commands_governed) {
  command_scope_cache_.resize(command_scopes_.size());
}

}  // namespace orvane
