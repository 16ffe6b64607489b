#include <gtest/gtest.h>

#include <unistd.h>

#include "app/startup.hpp"
#include "platform/z85.hpp"

using namespace orvane;

namespace {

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
    EXPECT_EQ(b.invocation_key.size(), 20u);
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
  testing::internal::CaptureStderr();  // the worker's own report goes straight to stderr
  try {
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

TEST(Startup, WithoutStandardErrorTheStatusStays) {
  // The real standard-error writer with fd 2 closed: the texts are dropped
  // and the status is the same.
  struct NoStderr : FakePlatform {
    void write_error(std::string_view text) override { write_stderr(text); }
  } p;
  p.run_error = ShellError{"no display"};
  const int saved = dup(2);
  close(2);
  const int status = run_main(p);
  dup2(saved, 2);
  close(saved);
  EXPECT_EQ(status, 101);
}

TEST(Startup, InvocationKeysAreFreshPerBuilder) {
  ShellBuilder a = shell_builder_default(), b = shell_builder_default();
  EXPECT_EQ(a.invocation_key.size(), 20u);
  EXPECT_NE(a.invocation_key, b.invocation_key);
  EXPECT_TRUE(z85_decode(a.invocation_key));
}
