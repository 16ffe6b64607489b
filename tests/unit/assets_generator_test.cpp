// The asset generator embeds every file of its folder under its relative
// key, and fails the build, naming the file, when one cannot be read.
#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "unit/assets_fixture.hpp"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

class AssetGeneratorTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orvane-gen-assets-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "dist");
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void write(const std::string& name, const std::string& text) {
    fs::create_directories((dir_ / "dist" / name).parent_path());
    std::ofstream(dir_ / "dist" / name, std::ios::binary) << text;
  }
  Outcome run(const fs::path& dist) {
    const std::string cmd = std::string(ORVANE_GEN_ASSETS) + " " + dist.string() + " " + out_path().string() + " 2>" +
                            (dir_ / "err.txt").string();
    const int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read(out_path()), read(dir_ / "err.txt")};
  }
  fs::path out_path() const { return dir_ / "out.cpp"; }

  // The bytes of the generated array k_data_<n>.
  static std::vector<std::uint8_t> stored_stream(const std::string& source, int n) {
    const std::string start = "k_data_" + std::to_string(n) + "[] = {";
    std::size_t at = source.find(start);
    std::vector<std::uint8_t> bytes;
    if (at == std::string::npos) return bytes;
    std::istringstream in(source.substr(at + start.size(), source.find("};", at) - at - start.size()));
    for (unsigned v; in >> v; in.ignore(1)) bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
  }

  fs::path dir_;
};

}  // namespace

TEST_F(AssetGeneratorTest, EveryFileUnderItsRelativeKey) {
  write("app.js", "a;\r\nb;\r\n");
  write("sub/dir/page.html", "<p>");
  write(".hidden", "");
  const Outcome o = run(dir_ / "dist");
  ASSERT_EQ(o.status, 0) << o.err;
  for (const char* key : {"// /app.js:", "// /sub/dir/page.html:", "// /.hidden: 0 bytes"})
    EXPECT_NE(o.out.find(key), std::string::npos) << key;
  EXPECT_NE(o.out.find("{DigestKind::script, \"'sha256-"), std::string::npos);
}

// The page's scripts are the files the shell serves as JavaScript, whatever
// their name: each gets a digest, in key order, and nothing else does.
TEST_F(AssetGeneratorTest, EveryScriptAndNothingElseGetsADigest) {
  write("app.js", "a;\r\n");
  write("lib/graph.mjs", "b;");
  write("styles.css", "body{}");
  write("index.html", "<p>");
  write("data.json", "{}");
  write("setup.js", "#!/bin/sh\n");  // its signature makes it a shell script
  const Outcome o = run(dir_ / "dist");
  ASSERT_EQ(o.status, 0) << o.err;
  std::vector<std::string> digests;
  const std::string start = "{DigestKind::script, \"";
  for (std::size_t at = o.out.find(start); at != std::string::npos; at = o.out.find(start, at + 1))
    digests.push_back(o.out.substr(at + start.size(), o.out.find('"', at + start.size()) - at - start.size()));
  // SHA-256 of "a;\n" (CRLF made LF) and of "b;".
  EXPECT_EQ(digests, (std::vector<std::string>{"'sha256-BVYmNkzQT/j/qkot0O7xTmPxvcUZiKbIYd164rmz9Bw='",
                                               "'sha256-XWNT/e6dg26n/BSaoAjVt27whd2iN4v+2F1igAVmrj0='"}));
}

TEST_F(AssetGeneratorTest, LargeFileIsStillOneLastMetaBlock) {
  // Several of the encoder's default input blocks long and not trivially
  // repetitive: the stored form is still one last meta-block covering the
  // whole file, and the generated array decodes back to it.
  std::mt19937 rng(7);
  std::string text;
  while (text.size() < 600'000) text += "node-" + std::to_string(rng() % 100000) + (rng() % 9 ? " " : "\r\n");
  write("big.txt", text);
  const Outcome o = run(dir_ / "dist");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::uint8_t> stream = stored_stream(o.out, 0);
  const orvane::test::StreamHeader h = orvane::test::parse_header(stream);
  EXPECT_EQ(h.window_bits, 22);
  EXPECT_TRUE(h.is_last);
  EXPECT_EQ(h.mlen, text.size());
  std::vector<std::uint8_t> decoded(text.size());
  std::size_t size = decoded.size();
  ASSERT_EQ(BrotliDecoderDecompress(stream.size(), stream.data(), &size, decoded.data()),
            BROTLI_DECODER_RESULT_SUCCESS);
  EXPECT_EQ(std::string(decoded.begin(), decoded.begin() + static_cast<long>(size)), text);
}

TEST_F(AssetGeneratorTest, NoScriptNoDigest) {
  write("index.html", "<p>");
  const Outcome o = run(dir_ / "dist");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.find("DigestKind"), std::string::npos);
}

TEST_F(AssetGeneratorTest, UnreadableFileFailsWithItsPath) {
  write("index.html", "<p>");
  fs::create_symlink(dir_ / "nowhere.css", dir_ / "dist" / "styles.css");
  const Outcome o = run(dir_ / "dist");
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find((dir_ / "dist" / "styles.css").string()), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(out_path())) << "a failed run must leave no output behind";
}

TEST_F(AssetGeneratorTest, MissingFolderFailsWithItsPath) {
  const Outcome o = run(dir_ / "absent");
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find((dir_ / "absent").string()), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(out_path()));
}
