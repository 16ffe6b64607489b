// What building the application definition costs: time per call, and the
// number and bytes of heap allocations it makes (counted by replacing the
// global operator new in this binary only).
// GCC cannot see that operator new below is malloc underneath.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "app/source.hpp"

namespace {
std::atomic<std::size_t> g_allocs{0};
std::atomic<std::size_t> g_bytes{0};
}  // namespace

void* operator new(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  g_bytes.fetch_add(n, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

static void BM_BuildAppDefinition(benchmark::State& state) {
  std::size_t allocs = 0, bytes = 0;
  for (auto _ : state) {
    const std::size_t a0 = g_allocs.load(), b0 = g_bytes.load();
    orvane::AppDefinition d = orvane::build_app_definition();
    allocs += g_allocs.load() - a0;
    bytes += g_bytes.load() - b0;
    benchmark::DoNotOptimize(d);
  }
  state.counters["allocs/call"] = benchmark::Counter(static_cast<double>(allocs) / state.iterations());
  state.counters["bytes/call"] = benchmark::Counter(static_cast<double>(bytes) / state.iterations());
}
BENCHMARK(BM_BuildAppDefinition)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
