// A failed allocation ends the process with a line saying how many bytes it
// asked for: through the replaced operator new in each of its forms, and
// through the brotli decoder while a page file is served.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "shell/assets/serving.hpp"
#include "unit/assets_fixture.hpp"

namespace orvane {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_SANITIZER() GTEST_SKIP() << "the sanitizer's allocator reports a failed allocation itself"
#else
#define SKIP_UNDER_SANITIZER() static_cast<void>(0)
#endif

// Keeps the compiler from dropping an allocation whose result is unused.
void* volatile g_kept;

// More than any system hands out, so malloc fails at once.
constexpr std::size_t kTooMuch = std::size_t{1} << 62;

TEST(Allocation, FailedOperatorNewSaysHowManyBytesAndAborts) {
  SKIP_UNDER_SANITIZER();
  struct Case {
    const char* form;
    void (*allocate)();
  } cases[] = {
      {"plain", [] { g_kept = ::operator new(kTooMuch); }},
      {"aligned", [] { g_kept = ::operator new (kTooMuch, std::align_val_t{64}); }},
      {"aligned array", [] { g_kept = ::operator new[](kTooMuch, std::align_val_t{4096}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    EXPECT_EXIT(c.allocate(), testing::KilledBySignal(SIGABRT),
                "^memory allocation of 4611686018427387904 bytes failed\n$");
  }
}

TEST(Allocation, AlignedOperatorNewGivesAlignedMemoryThatDeleteTakesBack) {
  for (std::size_t alignment : {32u, 64u, 4096u}) {
    void* p = ::operator new (100, std::align_val_t{alignment});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u) << alignment;
    ::operator delete (p, 100, std::align_val_t{alignment});
  }
}

// Lets the process map only `headroom` more bytes than it has now.
void limit_address_space(std::size_t headroom) {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + headroom;
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(90);
}

TEST(Allocation, RunningOutOfMemoryWhileDecodingEndsTheProcessInsteadOfServingThePage) {
  SKIP_UNDER_SANITIZER();
  const std::string page = "<!DOCTYPE html><p>the page</p>";
  const auto page_stream = test::brotli_stored(page);
  // The largest window, and a meta-block that announces 16 MiB: the decoder
  // asks for a ring buffer of that size before it reads on.
  const auto script_stream = test::BrotliWriter(24).uncompressed_header_only(16 << 20).unfinished();
  const AssetEntry files[] = {{"/index.html", page_stream}, {"/app.js", script_stream}};
  const AssetTable table(files, {}, {});

  // With the memory there, the cut-short stream is damaged and the page is
  // served in its place.
  const auto served = asset_lookup(table, "/app.js");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->bytes, test::bytes_of(page));

  // Without it, the decoder's allocation fails and the process ends.
  EXPECT_EXIT(
      {
        limit_address_space(4 << 20);
        const bool served_anyway = asset_lookup(table, "/app.js").has_value();
        std::_Exit(served_anyway ? 0 : 1);
      },
      testing::KilledBySignal(SIGABRT), "^memory allocation of 1677[0-9]{4} bytes failed\n$");
}

}  // namespace
}  // namespace orvane
