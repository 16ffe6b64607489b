/*
 * Checks the built permission catalogue: how many permissions and default members each group has,
 * and the core group's default set naming the other groups' defaults. It checks the allow/deny
 * pair derived from each command name, that the built-in module list agrees with the groups, and
 * that two builds are equal. catalogue() builds once and every test here shares that result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "shell/acl/authority.hpp"
#include "shell/acl/catalogue.hpp"

using namespace orvane;

namespace {

// A function-local static, built on first use and reused by every later call.
const PermissionCatalogue& catalogue() {
  static const PermissionCatalogue c = build_permission_catalogue();
  return c;
}

// Permission identifiers use dashes where command names use underscores: "set_title" gives
// "allow-set-title".
std::string dashed(std::string_view command) {
  std::string s(command);
  std::replace(s.begin(), s.end(), '_', '-');
  return s;
}

}  // namespace

TEST(AclCatalogue, Census) {
  struct Row {
    const char* group;
    std::size_t permissions;
    std::size_t default_members;
  };
  // Totals over these rows: 318 permissions (half allow, half deny) and 97 default members,
  // checked below.
  const Row rows[] = {
      {"core", 0, 9},          {"core:app", 28, 7},      {"core:event", 8, 4},     {"core:image", 10, 5},
      {"core:menu", 44, 22},   {"core:path", 16, 8},     {"core:resources", 2, 1}, {"core:tray", 22, 11},
      {"core:webview", 36, 4}, {"core:window", 152, 26},
  };
  // The catalogue holds exactly these ten groups, no more.
  ASSERT_EQ(catalogue().size(), std::size(rows));
  std::size_t permissions = 0, allows = 0, denies = 0, members = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.group);
    auto it = catalogue().find(row.group);
    ASSERT_NE(it, catalogue().end());
    const CatalogueGroup& g = it->second;
    EXPECT_EQ(g.permissions.size(), row.permissions);
    ASSERT_TRUE(g.default_set);
    EXPECT_EQ(g.default_set->identifier, "default");
    EXPECT_EQ(g.default_set->description, "");
    EXPECT_EQ(g.default_set->members.size(), row.default_members);
    EXPECT_TRUE(g.sets.empty());
    EXPECT_FALSE(g.global_scope_schema);
    permissions += g.permissions.size();
    members += g.default_set->members.size();
    // Any id without "allow-" counts as a deny here; the next test checks the "deny-" prefix
    // itself.
    for (const auto& [id, p] : g.permissions) (id.starts_with("allow-") ? allows : denies)++;
  }
  EXPECT_EQ(permissions, 318u);
  EXPECT_EQ(allows, 159u);
  EXPECT_EQ(denies, 159u);
  EXPECT_EQ(members, 97u);
}

TEST(AclCatalogue, CoreDefaultSetNamesTheNineDefaultSetsInOrder) {
  const CatalogueGroup& core = catalogue().at("core");
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_EQ(core.default_set->members,
            (std::vector<std::string>{"core:path:default", "core:event:default", "core:window:default",
                                      "core:webview:default", "core:app:default", "core:image:default",
                                      "core:resources:default", "core:menu:default", "core:tray:default"}));
  // Every member names a group that exists and has a default set.
  for (const std::string& m : core.default_set->members) {
    // Strips ":default", e.g. "core:path:default" gives the group name "core:path".
    const std::string group = m.substr(0, m.size() - std::string_view(":default").size());
    ASSERT_TRUE(catalogue().contains(group)) << m;
    EXPECT_TRUE(catalogue().at(group).default_set) << m;
  }
}

// The two permissions per command and the default set's members, checked on
// the built catalogue against nothing but the rules themselves.
TEST(AclCatalogue, EveryPermissionFollowsTheRules) {
  for (const auto& [group_name, group] : catalogue()) {
    SCOPED_TRACE(group_name);
    std::set<std::string> allowed_commands, denied_commands;
    for (const auto& [id, p] : group.permissions) {
      SCOPED_TRACE(id);
      EXPECT_EQ(p.identifier, id);
      // No permission carries a description, scopes, platforms or version.
      EXPECT_FALSE(p.description || p.scope_allow || p.scope_deny || p.platforms || p.version);
      if (id.starts_with("allow-")) {
        ASSERT_EQ(p.allowed.size(), 1u);
        EXPECT_TRUE(p.denied.empty());
        EXPECT_EQ(id, "allow-" + dashed(p.allowed[0]));
        // insert returns false if two permissions in the group grant the same command.
        EXPECT_TRUE(allowed_commands.insert(p.allowed[0]).second);
      } else {
        ASSERT_TRUE(id.starts_with("deny-"));
        ASSERT_EQ(p.denied.size(), 1u);
        EXPECT_TRUE(p.allowed.empty());
        EXPECT_EQ(id, "deny-" + dashed(p.denied[0]));
        EXPECT_TRUE(denied_commands.insert(p.denied[0]).second);
      }
    }
    // Each command has both of its permissions.
    EXPECT_EQ(allowed_commands, denied_commands);
    // Core has no permissions, and its members name other groups' sets rather than "allow-" ids,
    // so the member checks below do not apply to it.
    if (group_name == "core") continue;
    std::set<std::string> seen;
    for (const std::string& m : group.default_set->members) {
      // Default sets only grant; a deny or an unknown id there fails.
      EXPECT_TRUE(m.starts_with("allow-")) << m;
      EXPECT_TRUE(group.permissions.contains(m)) << m;
      EXPECT_TRUE(seen.insert(m).second) << "repeated " << m;
    }
  }
}

TEST(AclCatalogue, CommandNamesAreDistinctPerModuleAndMatchTheirGroups) {
  // Nine modules, one for each non-core group.
  ASSERT_EQ(builtin_modules().size(), 9u);
  for (const BuiltinModule& m : builtin_modules()) {
    SCOPED_TRACE(m.name);
    const CatalogueGroup& g = catalogue().at("core:" + std::string(m.name));
    // Two commands that differ only in "_" against "-" would share a permission.
    std::set<std::string> ids;
    for (const BuiltinCommand& c : m.commands) {
      EXPECT_FALSE(c.name.empty());
      // Only lowercase letters, digits and underscores, so turning underscores into dashes is the
      // only change between a name and its identifier.
      EXPECT_EQ(c.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string_view::npos) << c.name;
      EXPECT_TRUE(ids.insert(dashed(c.name)).second) << c.name;
    }
    // Each command contributes exactly one allow and one deny.
    EXPECT_EQ(g.permissions.size(), 2 * m.commands.size());
  }
}

TEST(AclCatalogue, AppModuleHasTheInstallerKindQuery) {
  const CatalogueGroup& app = catalogue().at("core:app");
  const std::string name(kInstallerKindCommand);
  ASSERT_TRUE(app.permissions.contains("allow-" + dashed(name)));
  EXPECT_EQ(app.permissions.at("allow-" + dashed(name)).allowed, std::vector<std::string>{name});
  EXPECT_TRUE(app.permissions.contains("deny-" + dashed(name)));
}

// Building again gives an equal catalogue, so the build does not depend on earlier runs.
TEST(AclCatalogue, TwoBuildsAreEqual) { EXPECT_EQ(build_permission_catalogue(), catalogue()); }
