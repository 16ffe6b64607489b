/*
 * Drives run_main through a StartupPlatform whose spawn, error output, exit and run can be
 * replaced. The definition is built on an 8 MiB worker thread named app-definition, then handed
 * with a fresh shell builder to run. Three failures are covered: a thread that cannot be made, a
 * worker that throws, and a failing run. Each must end with status 101 and its message, including
 * in death-test children whose standard error cannot take text.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "app/startup.hpp"
#include "portable/z85.hpp"

using namespace orvane;

namespace {

// Thrown by the fake exit so a test can catch the status while the test process goes on.
struct ExitCalled {
  int status;
};

// The real worker thread and builder, with the spawn, the run and the exit
// replaceable per case.
struct FakePlatform : StartupPlatform {
  std::string errors;
  bool run_called = false;
  std::string spawned_name;
  std::size_t spawned_stack = 0;
  std::optional<OsError> spawn_error;
  std::optional<ShellError> run_error;
  std::string run_title;

  // Records the name and stack before any injected error, so both can be checked even when
  // spawning fails. Otherwise the real base spawn starts the worker.
  Expected<WorkerHandle<AppDefinition>, OsError> spawn(std::string name, std::size_t stack,
                                                       DefinitionBody body) override {
    spawned_name = name;
    spawned_stack = stack;
    if (spawn_error) return unexpected(*spawn_error);
    return StartupPlatform::spawn(std::move(name), stack, std::move(body));
  }
  void write_error(std::string_view text) override { errors += text; }
  [[noreturn]] void exit_now(int status) override { throw ExitCalled{status}; }
  Expected<void, ShellError> run(ShellBuilder&& b, AppDefinition&& d) override {
    run_called = true;
    // A 20-character key is 20 Z85 characters, which decode to 16 bytes.
    EXPECT_EQ(b.invocation_key.size(), 20u);
    // The first window's title shows that run received the definition built on the worker.
    run_title = d.settings.windows.at(0).title;
    if (run_error) return unexpected(*run_error);
    return {};
  }
};

}  // namespace

TEST(Startup, HandsTheDefinitionBuiltOnTheWorkerToTheRun) {
  FakePlatform p;
  EXPECT_EQ(run_main(p), 0);
  EXPECT_TRUE(p.run_called);
  EXPECT_EQ(p.spawned_name, "app-definition");
  EXPECT_EQ(p.spawned_stack, 8388608u);
  EXPECT_EQ(p.run_title, "orvane - Graph Visualization(Tech Preview)");
  EXPECT_EQ(p.errors, "");
}

TEST(Startup, ThreadThatCannotBeCreated) {
  FakePlatform p;
  p.spawn_error = OsError{11, "Resource temporarily unavailable"};
  // main reports a spawn failure under the thread 'main' framing, with the OS error in debug form.
  // It returns 101 without reaching run.
  EXPECT_EQ(run_main(p), 101);
  EXPECT_FALSE(p.run_called);
  EXPECT_NE(p.errors.find("thread 'main' failed at src/app/startup.cpp:"), std::string::npos) << p.errors;
  EXPECT_NE(p.errors.find("\nunable to create thread with 8MiB stack: OsError { code: 11, description: "
                          "\"Resource temporarily unavailable\" }\n"),
            std::string::npos)
      << p.errors;
}

TEST(Startup, WorkerThatFailsReportsTwiceAndExitsAtOnce) {
  FakePlatform p;
  // The worker's report goes to the real stderr and is captured there; main's line goes through
  // the fake's write_error.
  testing::internal::CaptureStderr();  // the worker's own report goes straight to stderr
  try {
    // A throwing body makes run_main call exit_now(101) itself instead of returning, so reaching
    // FAIL means no exit happened.
    run_main(p, []() -> AppDefinition { throw ThreadFailure("version did not parse"); });
    FAIL() << "main did not exit";
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.status, 101);
  }
  const std::string worker_report = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(p.run_called);
  EXPECT_NE(worker_report.find("thread 'app-definition' failed at tests/unit/startup_test.cpp:"), std::string::npos)
      << worker_report;
  EXPECT_NE(worker_report.find("\nversion did not parse\n"), std::string::npos);
  // main's line is whole, with no framing and nothing of the payload.
  EXPECT_EQ(p.errors, "error: the application definition could not be created\n");
}

TEST(Startup, RunThatFails) {
  FakePlatform p;
  p.run_error = ShellError{"no display"};
  EXPECT_EQ(run_main(p), 101);
  EXPECT_TRUE(p.run_called);
  EXPECT_NE(p.errors.find("\nerror while running the application: ShellError { message: \"no display\" }\n"),
            std::string::npos)
      << p.errors;
}

// Each failure of start-up, provoked through the seams, with the real
// standard-error writer and the real exit, in a child process whose
// standard error is one that cannot take the text.
enum class Failure { thread, worker, run };
// Apart from working, each kind makes a write to descriptor 2 fail or block.
enum class StandardError { working, closed, full_device, broken_pipe, full_pipe };

// Replaces descriptor 2 in the child. If setup fails, the child ends with 90 or 91, which the
// exit-code check reports.
void point_standard_error_at(StandardError kind) {
  int fd = -1;
  switch (kind) {
    case StandardError::working:  // the death test's own capture
      return;
    case StandardError::closed: close(2); return;
    case StandardError::full_device: fd = open("/dev/full", O_WRONLY); break;
    case StandardError::broken_pipe: {
      int ends[2];
      if (pipe(ends) != 0) _exit(90);
      // With no read end left, writes fail with EPIPE or raise SIGPIPE, which start_and_fail
      // resets to its default.
      close(ends[0]);
      fd = ends[1];
      break;
    }
    case StandardError::full_pipe: {  // its reader stays, and never reads
      int ends[2];
      if (pipe(ends) != 0) _exit(90);
      // Non-blocking only while filling; it is blocking again afterwards, so an unguarded writer
      // would wait for good while the read end stays open.
      fcntl(ends[1], F_SETFL, O_NONBLOCK);
      while (write(ends[1], "x", 1) == 1) {}
      fcntl(ends[1], F_SETFL, 0);
      fd = ends[1];
      break;
    }
  }
  if (fd < 0 || dup2(fd, 2) != 2) _exit(91);
  close(fd);
}

[[noreturn]] void start_and_fail(Failure failure, StandardError kind) {
  // A fresh process has SIGPIPE at its default, whatever the test runner
  // that started this one left.
  signal(SIGPIPE, SIG_DFL);
  alarm(10);  // a failure that waits for standard error for good ends here, by the signal
  point_standard_error_at(kind);
  // Keeps the fake's spawn and run seams but uses the real writer and real exit, so both the bytes
  // on descriptor 2 and the status are real.
  struct RealOutput : FakePlatform {
    void write_error(std::string_view text) override { StartupPlatform::write_error(text); }
    [[noreturn]] void exit_now(int status) override { exit_process(status); }
  } p;
  DefinitionBody body = definition_thread_body;
  switch (failure) {
    case Failure::thread: p.spawn_error = OsError{11, "Resource temporarily unavailable"}; break;
    case Failure::worker: body = []() -> AppDefinition { throw ThreadFailure("version did not parse"); }; break;
    case Failure::run: p.run_error = ShellError{"no display"}; break;
  }
  exit_process(run_main(p, body));
}

// Each of the 3 failures meets each of the 5 streams, 15 children in all. The regex is matched
// only against the working stream.
TEST(StartupExit, EveryFailureEndsWith101WhateverStandardErrorIs) {
  struct Case {
    Failure failure;
    const char* name;
    const char* written;  // what a working standard error receives, in order
  } failures[] = {
      {Failure::thread, "thread", "unable to create thread with 8MiB stack: OsError \\{ code: 11"},
      {Failure::worker, "worker",
       "thread 'app-definition' failed at .*\nversion did not parse\n.*"
       "error: the application definition could not be created\n"},
      {Failure::run, "run", "error while running the application: ShellError \\{ message: \"no display\" \\}"},
  };
  const std::pair<StandardError, const char*> kinds[] = {{StandardError::working, "working"},
                                                         {StandardError::closed, "closed"},
                                                         {StandardError::full_device, "/dev/full"},
                                                         {StandardError::broken_pipe, "broken pipe"},
                                                         {StandardError::full_pipe, "a full pipe"}};
  for (const Case& c : failures)
    for (const auto& [kind, kind_name] : kinds) {
      SCOPED_TRACE(std::string(c.name) + " failure, standard error " + kind_name);
      // An empty pattern matches anything, so broken streams are judged on the exit code alone.
      EXPECT_EXIT(start_and_fail(c.failure, kind), testing::ExitedWithCode(101),
                  kind == StandardError::working ? c.written : "");
    }
}

// Two builders made in a row must differ, each holding a valid 20-character Z85 key.
TEST(Startup, InvocationKeysAreFreshPerBuilder) {
  ShellBuilder a = shell_builder_default(), b = shell_builder_default();
  EXPECT_EQ(a.invocation_key.size(), 20u);
  EXPECT_NE(a.invocation_key, b.invocation_key);
  EXPECT_TRUE(z85_decode(a.invocation_key));
}
