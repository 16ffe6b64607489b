// The definition generator refuses a configuration it cannot use, naming the
// file and the key, so that the build fails with a message a person can act on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status;
  std::string err;
};

class GeneratorTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orvane-gen-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "icons");
    fs::copy_file(fs::path(ORVANE_SOURCE_DIR) / "config/icons/icon.ico", dir_ / "icons/icon.ico");
    app_ = read(fs::path(ORVANE_SOURCE_DIR) / "config/app.json");
    permissions_ = read(fs::path(ORVANE_SOURCE_DIR) / "config/permissions.json");
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  Outcome run() {
    std::ofstream(dir_ / "app.json") << app_;
    std::ofstream(dir_ / "permissions.json") << permissions_;
    const std::string cmd = std::string(ORVANE_GEN_DEFINITION) + " " + dir_.string() + " " +
                            (dir_ / "out.cpp").string() + " 2>" + (dir_ / "err.txt").string();
    const int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read(dir_ / "err.txt")};
  }
  void replace(std::string& text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }

  fs::path dir_;
  std::string app_, permissions_;
};

}  // namespace

TEST_F(GeneratorTest, TheCommittedConfigurationIsAccepted) {
  const Outcome o = run();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(read(dir_ / "out.cpp").find("orvane - Graph Visualization(Tech Preview)"), std::string::npos);
}

TEST_F(GeneratorTest, RefusalsNameTheFileAndTheKey) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    bool in_permissions;
    const char* key;
  } cases[] = {
      {"unknown window key", "\"minHeight\": 600", "\"minHeight\": 600, \"widht\": 3", false, "app.windows[0].widht: unknown key"},
      {"wrong type", "\"width\": 1000", "\"width\": \"wide\"", false, "app.windows[0].width: expected a number"},
      {"wrong type of a switch", "\"minHeight\": 600", "\"minHeight\": 600, \"resizable\": 1", false, "app.windows[0].resizable: expected true or false"},
      {"unknown top-level key", "\"plugins\": {}", "\"plugins\": {}, \"extra\": 1", false, "extra: unknown key"},
      {"version not SemVer", "\"version\": \"0.1.0\"", "\"version\": \"0.1\"", false, "version: \"0.1\" is not a semantic version"},
      {"leading zero", "\"version\": \"0.1.0\"", "\"version\": \"0.01.0\"", false, "version: \"0.01.0\" is not a semantic version"},
      {"missing icon", "\"icons/icon.ico\"", "\"icons/none.ico\"", false, "bundle.icon: icon file"},
      {"unknown choice", "\"downloadBootstrapper\"", "\"download\"", false, "bundle.windows.webviewInstallMode.type: expected one of"},
      {"a grant", "\"allowedCommands\": {}", "\"allowedCommands\": {\"plugin:window|close\": []}", true, "allowedCommands.plugin:window|close:"},
  };
  for (const auto& c : cases) {
    SetUp();
    std::string& text = c.in_permissions ? permissions_ : app_;
    replace(text, c.from, c.to);
    const Outcome o = run();
    EXPECT_EQ(o.status, 1) << c.what;
    const std::string file = (dir_ / (c.in_permissions ? "permissions.json" : "app.json")).string();
    EXPECT_NE(o.err.find("error: " + file + ": " + c.key), std::string::npos) << c.what << "\n" << o.err;
  }
}

TEST_F(GeneratorTest, MissingIconFileIsNamed) {
  fs::remove(dir_ / "icons/icon.ico");
  const Outcome o = run();
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("bundle.icon: icon file " + (dir_ / "icons/icon.ico").string() + " is missing"), std::string::npos)
      << o.err;
}

TEST_F(GeneratorTest, BrokenJsonIsNamed) {
  app_ = "{ \"productName\": ";
  const Outcome o = run();
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("app.json: not valid JSON"), std::string::npos) << o.err;
}
