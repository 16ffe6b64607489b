#include <gtest/gtest.h>

#include <chrono>

#include "shell/reload_limit.hpp"

using namespace orvane;
using namespace std::chrono_literals;

TEST(ReloadLimit, AtMostThreeWithinThirtySeconds) {
  struct Step {
    std::chrono::milliseconds at;
    bool allowed;
  } steps[] = {
      {0ms, true},      {1000ms, true},   {2000ms, true},  {2001ms, false},
      {29999ms, false},                    // refusals are not counted
      {30000ms, true},                     // the first has left the span
      {31000ms, true},  {31500ms, false},  // the second left at 31 s; 2 s and 30 s are still in
      {90000ms, true},  {90001ms, true},  {90002ms, true}, {90003ms, false},
  };
  ReloadLimit limit = page_reload_limit();
  const auto start = ReloadLimit::Clock::time_point{} + 1h;
  for (const Step& s : steps) EXPECT_EQ(limit.allow(start + s.at), s.allowed) << "at " << s.at.count() << " ms";
}
