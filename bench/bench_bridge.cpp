// What a big call costs the shell before it is dropped or refused, on both
// channels: an empty call that is refused is the baseline; a forged call
// (wrong key) and a genuine one, each with a 100 MB payload, are measured
// against it in the same run. Prints each one's time over the baseline's.
//
//   bench_bridge [benchmark flags] 2>/dev/null
//
// (Every forged call writes its one line to standard error.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ratio_reporter.hpp"
#include "shell/acl/authority.hpp"
#include "shell/acl/catalogue.hpp"
#include "shell/bridge/call_bridge.hpp"
#include "shell/bridge/wire.hpp"
#include "shell/builder.hpp"
#include "shell/gtk/endpoints.hpp"

namespace {

using namespace orvane;

constexpr std::size_t kBig = 100u * 1000u * 1000u;
constexpr const char* kCommand = "plugin:window|toggle_maximize";

struct Fixture {
  PermissionAuthority authority{build_permission_catalogue(), PermissionSet{}};
  std::string key = shell_builder_default().invocation_key;
  CallBridge bridge{authority, key, gtk::bridge_endpoints()};
  CallingWebview caller{"main", "main", "app://localhost/index.html"};
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// A payload as a page would build it: a long array of numbers.
const std::string& big_payload() {
  static const std::string p = [] {
    std::string s = "{\"v\":[";
    s.reserve(kBig + 16);
    while (s.size() < kBig) s += "123456789,";
    s += "0]}";
    return s;
  }();
  return p;
}

std::string forged_key() {
  std::string k = fixture().key;
  k[0] = k[0] == 'a' ? 'b' : 'a';
  return k;
}

WebRequest request(const std::string& key, const std::string& body) {
  WebRequest r;
  r.method = "POST";
  r.uri = "bridge://localhost/plugin%3Awindow%7Ctoggle_maximize";
  r.headers = {{"Content-Type", "application/json"},
               {std::string(bridge::kKeyHeader), key},
               {std::string(bridge::kCallbackHeader), "1"},
               {std::string(bridge::kErrorHeader), "2"}};
  r.body.assign(body.begin(), body.end());
  return r;
}

std::string message(const std::string& key, const std::string& payload) {
  return "{\"cmd\":" + bridge::json_string(kCommand) + ",\"callback\":1,\"error\":2,\"payload\":" + payload +
         ",\"options\":{\"headers\":{}},\"key\":" + bridge::json_string(key) + "}";
}

void on_request(benchmark::State& state, bool genuine, bool big) {
  const WebRequest r = request(genuine ? fixture().key : forged_key(), big ? big_payload() : "null");
  for (auto _ : state) {
    auto answer = fixture().bridge.handle_request(r, fixture().caller);
    benchmark::DoNotOptimize(answer);
  }
}

void on_message(benchmark::State& state, bool genuine, bool big) {
  const std::string m = message(genuine ? fixture().key : forged_key(), big ? big_payload() : "null");
  for (auto _ : state) {
    auto answer = fixture().bridge.handle_message(m, fixture().caller);
    benchmark::DoNotOptimize(answer);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  struct Case {
    const char* name;
    void (*fn)(benchmark::State&, bool, bool);
    bool genuine, big;
  };
  const Case cases[] = {
      {"request:refuse_empty", on_request, true, false},
      {"request:drop_forged_100MB", on_request, false, true},
      {"request:refuse_genuine_100MB", on_request, true, true},
      {"message:refuse_empty", on_message, true, false},
      {"message:drop_forged_100MB", on_message, false, true},
      {"message:refuse_genuine_100MB", on_message, true, true},
  };
  for (const Case& c : cases) {
    auto* b = benchmark::RegisterBenchmark(c.name, c.fn, c.genuine, c.big)->Unit(benchmark::kMicrosecond);
    // A 100 MB case is slow enough that a few rounds say all there is.
    if (c.big)
      b->Iterations(3)->Repetitions(3);
    else
      b->Repetitions(3);
  }

  orvane_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\ntime against refusing an empty call on the same channel (medians):\n");
  for (const char* channel : {"request", "message"}) {
    const auto base = reporter.median(std::string(channel) + ":refuse_empty");
    for (const char* what : {"drop_forged_100MB", "refuse_genuine_100MB"}) {
      const std::string name = std::string(channel) + ":" + what;
      const auto m = reporter.median(name);
      if (!m || !base) continue;  // filtered out
      std::printf("%-30s %12.1f us  = %10.1f x %s:refuse_empty (%.2f us)\n", name.c_str(), *m, *m / *base, channel,
                  *base);
    }
  }
  return 0;
}
