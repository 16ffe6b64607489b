// A console reporter that also keeps each benchmark's time per iteration,
// over all repetitions, for the ratios a benchmark prints at its end.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane_bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
  }
  // The median repetition, which one disturbed run does not move.
  std::optional<double> median(const std::string& name) const {
    auto it = times.find(name);
    if (it == times.end() || it->second.empty()) return std::nullopt;
    std::vector<double> v = it->second;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
  }
  std::map<std::string, std::vector<double>> times;
};

}  // namespace orvane_bench
