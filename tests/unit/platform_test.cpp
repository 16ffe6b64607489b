#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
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

namespace {

// Standard error as the writer may find it: what the reader holds before
// the line comes, and the descriptor the child process gets as its own.
enum class Target { pipe, socket, file };

struct Stream {
  int child_end = -1;  // becomes the child's descriptor 2
  int reader = -1;     // the parent's end, or the file itself
  std::string before;  // what the reader holds before the line
};

// Fills the descriptor until it takes no byte more, then makes it blocking
// again, as the child gets it.
std::string fill(int fd, Target target) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string filled;
  const std::string chunk(65536, 'x');
  for (std::size_t size : {65536, 4096, 256, 16, 1})
    for (;;) {
      const ssize_t n =
          target == Target::socket ? send(fd, chunk.data(), size, MSG_DONTWAIT) : write(fd, chunk.data(), size);
      if (n <= 0) break;
      filled.append(static_cast<std::size_t>(n), 'x');
    }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return filled;
}

Stream open_stream(Target target, bool full) {
  Stream s;
  int ends[2];
  switch (target) {
    case Target::pipe:
      if (pipe(ends) != 0) return s;
      s.reader = ends[0], s.child_end = ends[1];
      break;
    case Target::socket:
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return s;
      s.reader = ends[0], s.child_end = ends[1];
      break;
    case Target::file: {
      char path[] = "/tmp/orvane-stderr-XXXXXX";
      s.child_end = mkstemp(path);
      unlink(path);
      s.reader = dup(s.child_end);
      // Written up to here through the same description, which has no
      // O_APPEND: the line belongs after it.
      s.before = "earlier text\n";
      if (write(s.child_end, s.before.data(), s.before.size()) != static_cast<ssize_t>(s.before.size())) s.reader = -1;
      return s;
    }
  }
  if (full) s.before = fill(s.child_end, target);
  return s;
}

std::string read_to_end(int fd, Target target) {
  std::string out;
  char buf[65536];
  for (off_t at = 0;;) {
    const ssize_t n = target == Target::file ? pread(fd, buf, sizeof buf, at) : read(fd, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
}

}  // namespace

// A diagnostic line never waits for standard error: one that cannot be
// written at once is dropped whole. A start-up failure's message waits for
// room up to its patience, then gives up. Either way the descriptor's flags,
// shared with the parent, stay as they were. A writer that waits where it
// must not is ended by its alarm.
TEST(StandardError, WritesWhatFitsNowAndNeverWaitsPastItsPatience) {
  const std::string line = "a line for standard error\n";
  struct Case {
    const char* name;
    Target target;
    bool full;
    int patience_ms;    // -1: write_stderr; else write_stderr_waiting
    int read_after_ms;  // -1: read only once the child has ended
    bool arrives;       // the line follows what was there, whole
  } cases[] = {
      {"a pipe with room", Target::pipe, false, -1, -1, true},
      {"a full pipe that nobody reads", Target::pipe, true, -1, -1, false},
      {"a full pipe that nobody reads, waited on", Target::pipe, true, 100, -1, false},
      {"a full pipe that is read while the message waits", Target::pipe, true, 20000, 200, true},
      {"a full pipe that is read later, with a line that does not wait", Target::pipe, true, -1, 200, false},
      {"a socket with room", Target::socket, false, -1, -1, true},
      {"a full socket that nobody reads", Target::socket, true, -1, -1, false},
      {"a file, written up to its end", Target::file, false, -1, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stream s = open_stream(c.target, c.full);
    ASSERT_GE(s.reader, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(10);  // a writer that waits on the full stream ends here
      close(s.reader);
      if (dup2(s.child_end, 2) != 2) _exit(90);
      close(s.child_end);
      const int flags = fcntl(2, F_GETFL);
      if (c.patience_ms < 0)
        write_stderr(line);
      else
        write_stderr_waiting(line, std::chrono::milliseconds(c.patience_ms));
      _exit(fcntl(2, F_GETFL) == flags ? 0 : 91);
    }
    close(s.child_end);
    std::string got;
    if (c.read_after_ms >= 0) {
      usleep(static_cast<useconds_t>(c.read_after_ms) * 1000);
      got = read_to_end(s.reader, c.target);  // until the child has ended
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.read_after_ms < 0) got = read_to_end(s.reader, c.target);
    close(s.reader);
    const bool waited = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
    const bool flags_changed = WIFEXITED(status) && WEXITSTATUS(status) == 91;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (waited          ? "the writer waited on the full stream"
            : flags_changed ? "the writer changed the flags of descriptor 2"
                            : "child status " + std::to_string(status));
    EXPECT_EQ(got.size(), s.before.size() + (c.arrives ? line.size() : 0));
    EXPECT_EQ(got == s.before + line, c.arrives)
        << "ends with: " << got.substr(got.size() - std::min<std::size_t>(got.size(), 40));
  }
}
