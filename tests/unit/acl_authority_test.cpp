/*
 * Tests the permission authority and the access checks built on it. The first test replaces the
 * definition source's permission-set maker with one that logs itself into the shared g_events. It
 * then checks where that call falls among the build steps, and that an authority built from the
 * generated definition holds only the catalogue. The remaining tests build a PermissionAuthority
 * directly from a hand-made PermissionSet and check has_access for various callers and
 * scope_pattern_matches for glob patterns. g_events is global, so the assembling test clears it
 * before filling it.
 */
#include <gtest/gtest.h>

#include "app/source.hpp"
#include "shell/acl/access.hpp"
#include "shell/acl/authority.hpp"

using namespace orvane;

namespace {

// The order of events while the definition is built: the observer's steps
// and the moment the permission set is made.
std::vector<std::string> g_events;

// Stands in for the source's own maker: it logs first, so its position among the build steps is
// recorded, then returns the set the generated source would make.
PermissionSet recorded_permission_set() {
  g_events.push_back("permission set");
  return generated_definition_source().make_permission_set();
}

// Gives each build step the label used in the expected event list; "?" is reached only for a value
// outside the listed enumerators.
const char* step_name(BuildStep s) {
  switch (s) {
    case BuildStep::identity: return "identity";
    case BuildStep::windows: return "windows";
    case BuildStep::other_settings: return "other settings";
    case BuildStep::assets: return "assets";
    case BuildStep::package: return "package";
    case BuildStep::catalogue: return "catalogue";
    case BuildStep::authority: return "authority";
    case BuildStep::record: return "record";
  }
  return "?";
}

// Windows and webviews are label patterns; local admits the app's own origin; remote_urls are URL
// patterns for remote callers.
CallerScope scope(std::vector<std::string> windows, std::vector<std::string> webviews = {}, bool local = true,
                  std::vector<std::string> remote_urls = {}) {
  CallerScope s;
  s.local_origin = local;
  s.remote_urls = std::move(remote_urls);
  s.windows = std::move(windows);
  s.webviews = std::move(webviews);
  return s;
}

// The usual caller: the main window and webview on the local app origin, which scope({"main"})
// admits.
CallerIdentity local_main() {
  return {.window_label = "main", .webview_label = "main", .local = true, .url = "app://localhost/"};
}

}  // namespace

TEST(AclAuthority, BuiltFromTheCatalogueThenTheSetAndHoldsNothingElse) {
  DefinitionSource src = generated_definition_source();
  // This must be set before assemble_definition, which calls it once, between the "authority" and
  // "record" steps.
  src.make_permission_set = &recorded_permission_set;
  // Cleared so that a repeated run starts from an empty log.
  g_events.clear();
  AppDefinition d = assemble_definition(src, [](BuildStep s) { g_events.push_back(step_name(s)); });
  EXPECT_EQ(g_events, (std::vector<std::string>{"identity", "windows", "other settings", "assets", "package",
                                                "catalogue", "authority", "permission set", "record"}));

  const PermissionAuthority& a = d.authority;
  EXPECT_EQ(a.catalogue(), build_permission_catalogue());
  EXPECT_TRUE(a.allowed_commands().empty());
  EXPECT_TRUE(a.denied_commands().empty());
  EXPECT_TRUE(a.command_scopes().empty());
  EXPECT_TRUE(a.global_scopes().empty());
  EXPECT_TRUE(a.command_scope_cache().empty());
  // Capacity 0 shows the per-command cache was never reserved, not just left empty.
  EXPECT_EQ(a.command_scope_cache().capacity(), 0u);  // nothing allocated for it
  EXPECT_FALSE(a.global_scope_cache());
  EXPECT_FALSE(a.app_commands_governed());
}

TEST(AclAuthority, MovesTheSetInAndMakesOneCacheSlotPerCommandScope) {
  PermissionSet set;
  set.allowed_commands["plugin:window|title"] = {scope({"main"})};
  set.denied_commands["plugin:window|close"] = {scope({"main"})};
  set.command_scopes = {{"b", ScopeValue{"2"}}, {"a", ScopeValue{"1"}}};
  set.global_scopes = {{"g", ScopeValue{"{}"}}};
  set.app_commands_governed = true;
  const PermissionSet copy = set;
  // The set is moved in; copy keeps the original contents for comparison.
  PermissionAuthority a(PermissionCatalogue{}, std::move(set));
  EXPECT_EQ(a.allowed_commands(), copy.allowed_commands);
  EXPECT_EQ(a.denied_commands(), copy.denied_commands);
  EXPECT_EQ(a.command_scopes(), copy.command_scopes);
  EXPECT_EQ(a.global_scopes(), copy.global_scopes);
  EXPECT_TRUE(a.app_commands_governed());
  // One cache slot per command_scopes entry ("a" and "b"), in any order.
  ASSERT_EQ(a.command_scope_cache().size(), 2u);
  // Neither slot is filled at construction.
  EXPECT_FALSE(a.command_scope_cache()[0] || a.command_scope_cache()[1]);
  EXPECT_FALSE(a.global_scope_cache());
}

TEST(AclAccess, EmptySetGivesNoAccessToAnything) {
  PermissionAuthority a(build_permission_catalogue(), PermissionSet{});
  // Neither a bare module prefix nor an empty name matches anything.
  for (const char* cmd : {"plugin:window|toggle_maximize", "plugin:window", "my_command", ""})
    EXPECT_FALSE(has_access(a, cmd, local_main())) << cmd;
}

TEST(AclAccess, GrantsApplyByWindowOrWebviewAndOrigin) {
  PermissionSet set;
  set.allowed_commands["cmd"] = {
      scope({"main"}),
      scope({}, {"side-*"}, false, {"https://example.org/*"}),
  };
  PermissionAuthority a(PermissionCatalogue{}, std::move(set));
  struct Case {
    CallerIdentity caller;
    bool access;
  };
  // Traced: "other" matches no window in the first grant and has no webview in the second; main
  // from a remote URL fails the first grant's local-only origin; side-1 on example.org passes the
  // second; example.com fails its URL pattern; side-1 on the local origin fails because the second
  // grant is not local.
  const Case cases[] = {
      {local_main(), true},
      {{.window_label = "other", .webview_label = "main", .local = true, .url = "app://localhost/"}, false},
      {{.window_label = "main", .webview_label = "main", .local = false, .url = "https://example.org/x"}, false},
      {{.window_label = "w", .webview_label = "side-1", .local = false, .url = "https://example.org/x"}, true},
      {{.window_label = "w", .webview_label = "side-1", .local = false, .url = "https://example.com/x"}, false},
      {{.window_label = "w", .webview_label = "side-1", .local = true, .url = "app://localhost/"}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(has_access(a, "cmd", c.caller), c.access)
        << c.caller.window_label << " " << c.caller.webview_label << " " << c.caller.url;
  // Command names match exactly: neither a longer nor a shorter name inherits "cmd".
  EXPECT_FALSE(has_access(a, "cmd2", local_main()));
  EXPECT_FALSE(has_access(a, "cm", local_main()));
}

TEST(AclAccess, AStoredRefusalWinsOverEveryGrant) {
  PermissionSet set;
  set.allowed_commands["cmd"] = {scope({"main"})};
  // This refusal's scope names another window, yet it still blocks main, whose grant matches.
  set.denied_commands["cmd"] = {scope({"someone-else"})};
  PermissionAuthority a(PermissionCatalogue{}, std::move(set));
  EXPECT_FALSE(has_access(a, "cmd", local_main()));
}

TEST(AclAccess, ScopePatterns) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  // "*" matches any run including an empty one, so "a**" matches "a". "a*b*c" on "aXbYbZc" needs
  // the first star to stop at the first b and the second to span the rest.
  const Case cases[] = {
      {"main", "main", true},
      {"main", "main2", false},
      {"main", "mai", false},
      {"*", "", true},
      {"*", "anything", true},
      {"", "", true},
      {"", "x", false},
      {"a*c", "abbbc", true},
      {"a*c", "abbbd", false},
      {"*b*", "abc", true},
      {"a**", "a", true},
      {"https://*.org/*", "https://x.org/p", true},
      {"https://*.org/*", "https://x.com/p", false},
      {"a*b*c", "aXbYbZc", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scope_pattern_matches(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}
