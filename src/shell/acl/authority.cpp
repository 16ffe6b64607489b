/*
 * Builds the shell's permission catalogue from the built-in module tables and stores an
 * application's permission set in the authority. Each module becomes a group keyed "core:<module>"
 * holding an allow and a deny permission per command, plus a default set. A "core" group's default
 * set lists the module default sets.
 */
#include "shell/acl/authority.hpp"

#include "shell/acl/catalogue.hpp"

namespace orvane {
namespace {

// "allow-" or "deny-" followed by the command's name, "_" written "-".
std::string permission_identifier(std::string_view prefix, std::string_view command) {
  // For example, "allow-" and "app_version" give "allow-app-version".
  std::string id(prefix);
  for (char c : command) id.push_back(c == '_' ? '-' : c);
  return id;
}

CatalogueGroup module_group(const BuiltinModule& module) {
  CatalogueGroup group;
  CatalogueSet defaults{.identifier = "default", .description = {}, .members = {}};
  for (const BuiltinCommand& command : module.commands) {
    Permission allow, deny;
    allow.identifier = permission_identifier("allow-", command.name);
    allow.allowed.emplace_back(command.name);
    deny.identifier = permission_identifier("deny-", command.name);
    deny.denied.emplace_back(command.name);
    // Only allow permissions join the default set, in table order.
    if (command.in_default_set) defaults.members.push_back(allow.identifier);
    // The keys are copied out first because the permissions themselves are moved into the map; a
    // repeated identifier replaces the earlier entry.
    std::string allow_key = allow.identifier, deny_key = deny.identifier;
    group.permissions.insert_or_assign(std::move(allow_key), std::move(allow));
    group.permissions.insert_or_assign(std::move(deny_key), std::move(deny));
  }
  group.default_set = std::move(defaults);
  return group;
}

}  // namespace

PermissionCatalogue build_permission_catalogue() {
  PermissionCatalogue catalogue;
  CatalogueGroup core;
  // The core group has no permissions of its own, only this default set.
  core.default_set = CatalogueSet{.identifier = "default", .description = {}, .members = {}};
  for (std::string_view member : core_default_members()) core.default_set->members.emplace_back(member);
  catalogue.insert_or_assign("core", std::move(core));
  for (const BuiltinModule& module : builtin_modules())
    catalogue.insert_or_assign("core:" + std::string(module.name), module_group(module));
  return catalogue;
}

PermissionAuthority::PermissionAuthority(PermissionCatalogue catalogue, PermissionSet set)
    : catalogue_(std::move(catalogue)),
      allowed_(std::move(set.allowed_commands)),
      denied_(std::move(set.denied_commands)),
      command_scopes_(std::move(set.command_scopes)),
      global_scopes_(std::move(set.global_scopes)),
      app_commands_governed_(set.app_commands_governed) {
  // One unresolved slot per command scope, in key order; nothing is
  // allocated when there are none.
  if (!command_scopes_.empty()) command_scope_cache_.resize(command_scopes_.size());
}

}  // namespace orvane
