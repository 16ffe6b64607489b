// Serving cost against the bare decoder: for each embedded file, a stock
// one-shot brotli decode into a ready buffer, AssetTable::fetch of its key,
// and asset_lookup of a request path. Prints lookup (and fetch) time over
// raw decode time for the file that answers.
//
//   bench_assets [benchmark flags]
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <map>
#include <string>
#include <vector>

#include "app/embedded_assets.hpp"
#include "ratio_reporter.hpp"
#include "shell/assets/serving.hpp"

namespace {

using orvane::AssetTable;

const AssetTable& table() {
  static const AssetTable t = orvane::embedded_asset_table();
  return t;
}

void raw_decode(benchmark::State& state, orvane::AssetEntry entry) {
  std::vector<std::uint8_t> out(table().fetch(entry.key)->size());
  for (auto _ : state) {
    std::size_t size = out.size();
    BrotliDecoderResult r = BrotliDecoderDecompress(entry.data.size(), entry.data.data(), &size, out.data());
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out.data());
  }
}

void fetch(benchmark::State& state, std::string_view key) {
  for (auto _ : state) {
    auto bytes = table().fetch(key);
    benchmark::DoNotOptimize(bytes);
  }
}

void lookup(benchmark::State& state, std::string_view path) {
  for (auto _ : state) {
    auto found = orvane::asset_lookup(table(), path);
    benchmark::DoNotOptimize(found);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Five repetitions unless told otherwise, so that the ratios rest on
  // medians rather than on one run each.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  if (std::none_of(args.begin(), args.end(),
                   [](const char* a) { return std::string_view(a).starts_with("--benchmark_repetitions"); }))
    args.insert(args.begin() + 1, repetitions.data());
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  for (const orvane::AssetEntry& e : table().entries()) {
    benchmark::RegisterBenchmark(("raw_decode:" + std::string(e.key)).c_str(), raw_decode, e);
    benchmark::RegisterBenchmark(("fetch:" + std::string(e.key)).c_str(), fetch, e.key);
  }
  // Request path -> the key whose file answers it.
  const std::pair<std::string_view, std::string_view> paths[] = {
      {"/", "/index.html"}, {"/app.js", "/app.js"}, {"/missing", "/index.html"}};
  for (const auto& [path, key] : paths)
    benchmark::RegisterBenchmark(("asset_lookup:" + std::string(path)).c_str(), lookup, path);

  orvane_bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto ratio = [&](const std::string& measured, std::string_view key) {
    auto m = reporter.median(measured), base = reporter.median("raw_decode:" + std::string(key));
    if (!m || !base) return;  // filtered out
    std::printf("%-28s / raw_decode:%-12.*s %6.3f\n", measured.c_str(), static_cast<int>(key.size()), key.data(),
                *m / *base);
  };
  std::printf("\nratio against the raw one-shot decode of the same file (medians):\n");
  for (const orvane::AssetEntry& e : table().entries()) ratio("fetch:" + std::string(e.key), e.key);
  for (const auto& [path, key] : paths) ratio("asset_lookup:" + std::string(path), key);
  return 0;
}
