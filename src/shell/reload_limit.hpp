// How often a window's page is loaded again after its content process has
// ended. A page that kills its own process, again and again, must not keep
// the shell reloading it: past the limit the window is left as it is.
#pragma once
#include <chrono>
#include <cstddef>
#include <deque>

namespace orvane {

class ReloadLimit {
 public:
  using Clock = std::chrono::steady_clock;

  // At most `most` reloads within any `span`.
  ReloadLimit(std::size_t most, Clock::duration span) : most_(most), span_(span) {}

  // Whether a reload at `now` is allowed; an allowed one is counted.
  bool allow(Clock::time_point now);

 private:
  std::size_t most_;
  Clock::duration span_;
  std::deque<Clock::time_point> recent_;  // the allowed reloads within the span, oldest first
};

// The shell's limit for a window: 3 reloads within 30 s.
inline ReloadLimit page_reload_limit() { return ReloadLimit(3, std::chrono::seconds(30)); }

}  // namespace orvane
