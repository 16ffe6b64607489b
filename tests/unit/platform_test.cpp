#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/os.hpp"
#include "portable/owner.hpp"
#include "portable/semver.hpp"
#include "platform/thread.hpp"
#include "portable/z85.hpp"

using namespace orvane;

TEST(Z85, PublishedVector) {
  const std::array<std::uint8_t, 8> raw{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(raw), "HelloWorld");
  auto back = z85_decode("HelloWorld");
  ASSERT_TRUE(back);
  EXPECT_TRUE(std::equal(back->begin(), back->end(), raw.begin(), raw.end()));
}

TEST(Z85, RejectsBadLengthsAndCharacters) {
  const std::array<std::uint8_t, 3> three{1, 2, 3};
  EXPECT_FALSE(z85_encode(three));
  EXPECT_TRUE(z85_decode("Hello"));
  EXPECT_FALSE(z85_decode("Hell"));
  EXPECT_FALSE(z85_decode("Hell\""));  // '"' is not in the alphabet
  EXPECT_FALSE(z85_decode("%%%%%"));   // above 2^32
}

TEST(Semver, ValidTexts) {
  struct Case {
    const char* text;
    Version want;
  } cases[] = {
      {"0.1.0", {0, 1, 0, "", ""}},
      {"1.2.3", {1, 2, 3, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0-x.7.z.92", {1, 0, 0, "x.7.z.92", ""}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
      {"1.0.0+21AF26D3----117B344092BD", {1, 0, 0, "", "21AF26D3----117B344092BD"}},
      {"1.0.0+001", {1, 0, 0, "", "001"}},
      {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}},
  };
  for (const auto& c : cases) {
    auto v = parse_semver(c.text);
    ASSERT_TRUE(v) << c.text << ": " << v.error().message;
    EXPECT_EQ(*v, c.want) << c.text;
  }
}

TEST(Semver, InvalidTexts) {
  for (const char* text : {"",
                           "1",
                           "1.2",
                           "1.2.3.4",
                           "01.1.1",
                           "1.01.1",
                           "1.1.01",
                           "1.2.3-0123",
                           "1.2.3-",
                           "1.2.3+",
                           "1.2.3-alpha..1",
                           "1.2.3-alpha_beta",
                           "+1.2.3",
                           "-1.2.3",
                           "1.2.3 ",
                           " 1.2.3",
                           "a.b.c",
                           "1.2.3+meta+more",
                           "18446744073709551616.0.0",
                           "1..3",
                           "v1.2.3"}) {
    EXPECT_FALSE(parse_semver(text)) << '"' << text << "\" parsed";
  }
}

TEST(WorkerThread, RunsWithItsNameAndStack) {
  struct Seen {
    std::string name;
    std::size_t stack = 0;
  };
  // A size no default gives, so the test shows the request reached the system.
  constexpr std::size_t kStack = 24 * 1024 * 1024;
  auto worker = spawn_worker_thread<Seen>("app-definition", kStack, [] {
    Seen s;
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    s.name = name;
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &s.stack);
    pthread_attr_destroy(&attr);
    return s;
  });
  ASSERT_TRUE(worker);
  auto result = std::move(*worker).join();
  ASSERT_EQ(result.index(), 0u);
  EXPECT_EQ(std::get<0>(result).name, "app-definition");
  EXPECT_GE(std::get<0>(result).stack, kStack);
}

TEST(WorkerThread, FailureIsReportedOnTheWorkerAndMarked) {
  testing::internal::CaptureStderr();
  auto worker = spawn_worker_thread<int>("app-definition", 1 << 20, []() -> int { throw ThreadFailure("boom"); });
  ASSERT_TRUE(worker);
  auto result = std::move(*worker).join();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result.index(), 1u);
  EXPECT_NE(err.find("thread 'app-definition' failed at "), std::string::npos) << err;
  EXPECT_NE(err.find("platform_test.cpp:"), std::string::npos) << err;
  EXPECT_NE(err.find("\nboom\n"), std::string::npos) << err;
}

TEST(WorkerThread, ImpossibleStackIsAnOsError) {
  auto worker = spawn_worker_thread<int>("x", std::size_t{1} << 62, [] { return 1; });
  ASSERT_FALSE(worker);
  EXPECT_NE(worker.error().code, 0);
  EXPECT_NE(worker.error().debug().find("OsError { code: "), std::string::npos);
}

namespace {
std::vector<int> released;
void release_slot(int* p) { released.push_back(*p); }
using SlotOwner = Owner<int*, &release_slot>;
}  // namespace

// Every owned value is given back exactly once, whichever way its owner ends.
TEST(Owner, GivesEachValueBackOnce) {
  int a = 1, b = 2, c = 3, d = 4;
  released.clear();
  {
    SlotOwner first(&a);
    SlotOwner second(std::move(first));  // moves without giving back
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), &a);
    second.reset(&b);  // gives back a, holds b
    SlotOwner third(&c);
    third = std::move(second);       // gives back c, holds b
    EXPECT_EQ(third.release(), &b);  // the caller now owns b
    EXPECT_FALSE(third);
    *third.out() = &d;  // written by a function through the pointer
  }
  EXPECT_EQ(released, (std::vector<int>{1, 3, 4}));
}

// In a child process, so that this process keeps its own descriptors.
TEST(StandardStreams, ClosedOnesAreOpenedOnTheNullDevice) {
  struct stat null {};
  ASSERT_EQ(stat("/dev/null", &null), 0);
  const std::vector<std::vector<int>> starts = {{2}, {0, 1, 2}, {1}, {0, 2}, {}};
  for (const auto& closed : starts) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int fd : closed) close(fd);
      if (!open_missing_standard_streams()) _exit(10);
      for (int fd = 0; fd <= 2; ++fd) {
        struct stat st {};
        if (fstat(fd, &st) != 0) _exit(20 + fd);
        const bool was_closed = std::find(closed.begin(), closed.end(), fd) != closed.end();
        const bool is_null = S_ISCHR(st.st_mode) && st.st_rdev == null.st_rdev;
        if (was_closed && !is_null) _exit(30 + fd);
      }
      // The next file opened gets a descriptor above the standard ones.
      const int next = open("/dev/null", O_RDONLY);
      _exit(next > 2 ? 0 : 40);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "closed " << closed.size() << " descriptor(s) starting at " << (closed.empty() ? -1 : closed[0])
        << ": child status " << status;
  }
}
