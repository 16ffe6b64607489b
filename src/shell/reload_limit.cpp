/*
 * Timestamps at least one span old are dropped before the count is checked, giving a sliding
 * window.
 */
#include "shell/reload_limit.hpp"

namespace orvane {

bool ReloadLimit::allow(Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front() >= span_) recent_.pop_front();
  if (recent_.size() >= most_) return false;
  recent_.push_back(now);
  return true;
}

}  // namespace orvane
