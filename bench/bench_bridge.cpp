// What a big call costs the shell before it is dropped or refused, on both
// channels, with each backend's endpoints: an empty call that is refused is
// the baseline; a forged call (wrong key) and a genuine one, each with a
// 100 MB payload, are measured against it in the same run. Prints each
// one's time over the baseline's.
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
#include "shell/bridge/endpoints.hpp"

namespace {

using namespace orvane;

constexpr std::size_t kBig = 100u * 1000u * 1000u;
constexpr const char* kCommand = "plugin:window|toggle_maximize";

struct Fixture {
  explicit Fixture(BridgeEndpoints e) : endpoints(std::move(e)) {}
  BridgeEndpoints endpoints;
  PermissionAuthority authority{build_permission_catalogue(), PermissionSet{}};
  std::string key = shell_builder_default().invocation_key;
  CallBridge bridge{authority, key, endpoints};
  CallingWebview caller{"main", "main", endpoints.local_origin + "/index.html"};
};

constexpr const char* kBackends[] = {"gtk", "win32"};

Fixture& fixture(int backend) {
  static Fixture gtk_set(gtk::bridge_endpoints()), win32_set(win32::bridge_endpoints());
  return backend == 0 ? gtk_set : win32_set;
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

std::string forged_key(int backend) {
  std::string k = fixture(backend).key;
  k[0] = k[0] == 'a' ? 'b' : 'a';
  return k;
}

WebRequest request(int backend, const std::string& key, const std::string& body) {
  WebRequest r;
  r.method = "POST";
  r.uri = fixture(backend).endpoints.call_origin + "/plugin%3Awindow%7Ctoggle_maximize";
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

void on_request(benchmark::State& state, int backend, bool genuine, bool big) {
  Fixture& f = fixture(backend);
  const WebRequest r = request(backend, genuine ? f.key : forged_key(backend), big ? big_payload() : "null");
  for (auto _ : state) {
    auto answer = f.bridge.handle_request(r, f.caller);
    benchmark::DoNotOptimize(answer);
  }
}

void on_message(benchmark::State& state, int backend, bool genuine, bool big) {
  Fixture& f = fixture(backend);
  const std::string m = message(genuine ? f.key : forged_key(backend), big ? big_payload() : "null");
  for (auto _ : state) {
    auto answer = f.bridge.handle_message(m, f.caller);
    benchmark::DoNotOptimize(answer);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  struct Case {
    const char* name;
    void (*fn)(benchmark::State&, int, bool, bool);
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
  for (int backend = 0; backend < 2; ++backend)
    for (const Case& c : cases) {
      const std::string name = std::string(kBackends[backend]) + "/" + c.name;
      auto* b =
          benchmark::RegisterBenchmark(name.c_str(), c.fn, backend, c.genuine, c.big)->Unit(benchmark::kMicrosecond);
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
  for (const char* backend : kBackends)
    for (const char* channel : {"request", "message"}) {
      const std::string prefix = std::string(backend) + "/" + channel;
      const auto base = reporter.median(prefix + ":refuse_empty");
      for (const char* what : {"drop_forged_100MB", "refuse_genuine_100MB"}) {
        const std::string name = prefix + ":" + what;
        const auto m = reporter.median(name);
        if (!m || !base) continue;  // filtered out
        std::printf("%-36s %12.1f us  = %10.1f x %s:refuse_empty (%.2f us)\n", name.c_str(), *m, *m / *base,
                    prefix.c_str(), *base);
      }
    }
  return 0;
}
