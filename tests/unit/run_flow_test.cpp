// The shell's one run flow over a backend that records what it is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/source.hpp"
#include "shell/run.hpp"

using namespace orvane;

namespace {

// Records each open request and loop run in asked, and refuses the window whose label equals
// refuse. It counts only accepted windows, which drives has_open_windows.
class RecordingBackend : public ShellBackend {
 public:
  explicit RecordingBackend(AppDefinition d) : definition_(std::move(d)) {}
  const AppDefinition& definition() const override { return definition_; }
  Expected<void, ShellError> open_window(const WindowSettings& w) override {
    asked.push_back("open " + w.label);
    if (w.label == refuse) return unexpected(ShellError{"refused " + w.label});
    ++open;
    return {};
  }
  bool has_open_windows() const override { return open > 0; }
  void run_event_loop() override { asked.push_back("loop"); }

  std::vector<std::string> asked;
  std::string refuse;
  int open = 0;

 private:
  AppDefinition definition_;
};

// Starts from the built-in definition but replaces its window list, so each case fixes exactly
// which labels exist and which have create set.
AppDefinition with_windows(const std::vector<std::pair<std::string, bool>>& windows) {
  AppDefinition d = build_app_definition();
  d.settings.windows.clear();
  for (const auto& [label, create] : windows) {
    WindowSettings w;
    w.label = label;
    w.create = create;
    d.settings.windows.push_back(std::move(w));
  }
  return d;
}

}  // namespace

// Windows are asked for in list order, skipping those with create off, and the first refusal stops
// the flow. When nothing is open, the loop never runs, so the no-create case records nothing.
TEST(RunFlow, OpensTheWindowsToCreateInOrderThenRunsTheLoop) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, bool>> windows;
    std::string refuse;
    std::vector<std::string> asked;
    bool opened;
  } cases[] = {
      {"one window", {{"main", true}}, "", {"open main", "loop"}, true},
      {"only those with create on, in list order",
       {{"a", true}, {"b", false}, {"c", true}},
       "",
       {"open a", "open c", "loop"},
       true},
      {"no window to create: no loop", {{"a", false}}, "", {}, true},
      {"a refused window ends the flow with its error",
       {{"a", true}, {"b", true}, {"c", true}},
       "b",
       {"open a", "open b"},
       false},
  };
  for (const Case& c : cases) {
    RecordingBackend backend(with_windows(c.windows));
    backend.refuse = c.refuse;
    // After a refusal, later windows are never asked for: refusing b leaves c unrequested.
    const auto opened = open_windows(backend);
    EXPECT_EQ(opened.has_value(), c.opened) << c.what;
    if (opened) {
      run_until_last_window_closes(backend);
    } else {
      // The returned error carries the backend's own message for the refused label.
      EXPECT_EQ(opened.error().message, "refused " + c.refuse) << c.what;
    }
    EXPECT_EQ(backend.asked, c.asked) << c.what;
  }
}
