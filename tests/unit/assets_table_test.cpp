// The embedded asset table: what the build stored, and how fetch reads it.
#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "app/embedded_assets.hpp"
#include "shell/assets/asset_table.hpp"
#include "unit/assets_fixture.hpp"

namespace orvane {
namespace {

using test::brotli_stored;
using test::BrotliWriter;
using test::bytes_of;
using test::parse_header;
using test::read_dist_file;
using test::StreamHeader;

// The table's digest is rebuilt here without its code. The "\r" of each CRLF pair is erased, the
// text is hashed with SHA-256, and the hash is base64-encoded and wrapped as 'sha256-…'. The
// 32-byte hash encodes to 44 characters; adding the 8 characters of "'sha256-" and the closing
// quote gives the 53 checked below.
std::string independent_digest(std::vector<std::uint8_t> text) {
  std::string s(text.begin(), text.end());
  for (std::size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 1);
  unsigned char hash[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(), hash);
  unsigned char b64[64];
  // EVP_EncodeBlock writes 44 characters and a terminating zero here, well inside the 64-byte
  // buffer.
  int n = EVP_EncodeBlock(b64, hash, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

const char* const kPageFiles[] = {"index.html", "styles.css", "app.js"};

// The set comparison alone would pass even if a key were stored twice, so the count is checked as
// well.
TEST(EmbeddedAssets, HoldsExactlyThePageFilesAsBrotliStreams) {
  const AssetTable table = embedded_asset_table();
  std::set<std::string> keys;
  for (const AssetEntry& e : table.entries()) keys.emplace(e.key);
  EXPECT_EQ(keys, (std::set<std::string>{"/index.html", "/styles.css", "/app.js"}));
  ASSERT_EQ(table.entries().size(), 3u);

  for (const AssetEntry& e : table.entries()) {
    SCOPED_TRACE(std::string(e.key));
    // Dropping the key's leading "/" gives the file's name under dist/.
    const auto file = read_dist_file(e.key.substr(1));
    ASSERT_FALSE(file.empty());
    // Stored compressed, not as text: the bytes differ from the file and a
    // stock one-shot decoder turns them back into it.
    EXPECT_FALSE(std::equal(e.data.begin(), e.data.end(), file.begin(), file.end()));
    EXPECT_LT(e.data.size(), file.size());
    // decoded_size goes in as the buffer's capacity and comes back as the number of bytes written.
    // The spare byte lets an output that is one byte too long decode and then show up as a
    // mismatch.
    std::vector<std::uint8_t> decoded(file.size() + 1);
    std::size_t decoded_size = decoded.size();
    ASSERT_EQ(BrotliDecoderDecompress(e.data.size(), e.data.data(), &decoded_size, decoded.data()),
              BROTLI_DECODER_RESULT_SUCCESS);
    decoded.resize(decoded_size);
    EXPECT_EQ(decoded, file);
  }
}

// parse_header, from the fixture, reads only the stream header and the first meta-block header.
TEST(EmbeddedAssets, EachStreamIsOneLastMetaBlockWithWindowBits22) {
  for (const AssetEntry& e : embedded_asset_table().entries()) {
    SCOPED_TRACE(std::string(e.key));
    const StreamHeader h = parse_header(e.data);
    EXPECT_TRUE(h.complete);
    EXPECT_EQ(h.window_bits, 22);
    EXPECT_TRUE(h.is_last) << "the first meta-block is not the last one";
    EXPECT_FALSE(h.is_last_empty);
    EXPECT_FALSE(h.is_metadata);
    EXPECT_EQ(h.mlen, read_dist_file(e.key.substr(1)).size()) << "the meta-block does not cover the whole file";
  }
}

TEST(EmbeddedAssets, HeaderParserReadsWhatTheWriterWrote) {
  // The parser above must not pass by accident: check it against streams
  // whose header we wrote ourselves.
  for (int w : {10, 15, 16, 17, 18, 22, 24}) {
    SCOPED_TRACE(w);
    // The test expects the block written by uncompressed() never to be the last one. A writer
    // given nothing, below, emits just an empty last block.
    StreamHeader h = parse_header(BrotliWriter(w).uncompressed("abc").finish());
    EXPECT_EQ(h.window_bits, w);
    EXPECT_FALSE(h.is_last);
    EXPECT_EQ(h.mlen, 3u);
  }
  StreamHeader empty = parse_header(BrotliWriter(22).finish());
  EXPECT_TRUE(empty.is_last);
  EXPECT_TRUE(empty.is_last_empty);
}

// Each file is fetched twice, which shows that decoding leaves the stored stream fit for a second
// read.
TEST(EmbeddedAssets, FetchReturnsTheFilesBytesExactly) {
  const AssetTable table = embedded_asset_table();
  for (const char* name : kPageFiles) {
    SCOPED_TRACE(name);
    const auto file = read_dist_file(name);
    const auto first = table.fetch(std::string("/") + name);
    const auto second = table.fetch(std::string("/") + name);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, file);
    EXPECT_EQ(*second, file);
  }
  // CRLF line ends survive the round trip.
  const auto page = table.fetch("/index.html");
  ASSERT_TRUE(page);
  // Subtracting one from the end of the literal leaves out its terminating zero, so the search
  // looks for the two bytes CR and LF only.
  EXPECT_NE(std::search(page->begin(), page->end(), std::begin("\r\n"), std::end("\r\n") - 1), page->end());
}

// fetch matches keys exactly, without normalising, adding extensions or ignoring case; those steps
// belong to the serving layer.
TEST(EmbeddedAssets, FetchMatchesKeysByteForByte) {
  const AssetTable table = embedded_asset_table();
  for (const char* key : {"/Index.html", "index.html", "/index.html/", "/index", "", "/", "/APP.JS", "//app.js"})
    EXPECT_FALSE(table.fetch(key)) << key;
}

TEST(EmbeddedAssets, ScriptDigestIsSha256OfTheScriptWithLfLineEnds) {
  const AssetTable table = embedded_asset_table();
  const auto script = read_dist_file("app.js");
  ASSERT_NE(std::search(script.begin(), script.end(), std::begin("\r\n"), std::end("\r\n") - 1), script.end())
      << "the script is expected to have CRLF line ends";

  const std::vector<ScriptDigest> digests = table.digests_for("/index.html");
  ASSERT_EQ(digests.size(), 1u);
  EXPECT_EQ(digests[0].kind, DigestKind::script);
  EXPECT_EQ(digests[0].source.size(), 53u);
  EXPECT_EQ(digests[0].source, independent_digest(script));

  // Not the digest of the bytes as stored.
  unsigned char raw[SHA256_DIGEST_LENGTH];
  SHA256(script.data(), script.size(), raw);
  unsigned char b64[64];
  EVP_EncodeBlock(b64, raw, SHA256_DIGEST_LENGTH);
  // The base64 form of the plain hash must not appear anywhere in the digest text.
  EXPECT_EQ(digests[0].source.find(reinterpret_cast<char*>(b64)), std::string_view::npos);

  // A key that is not a page still gets one digest.
  EXPECT_EQ(table.digests_for("/styles.css").size(), 1u);
}

// The table's global digests come first, then the page's own in their listed order. A page that is
// not listed gets only the globals, and a default-built table has none at all.
TEST(AssetTableFetch, DigestsForAddsThePagesOwnAfterTheGlobalOnes) {
  static constexpr ScriptDigest global[] = {{DigestKind::script, "'sha256-g'"}};
  static constexpr ScriptDigest page[] = {{DigestKind::style, "'sha256-s'"}, {DigestKind::script, "'sha256-p'"}};
  static constexpr PageDigests pages[] = {{"/a.html", page}};
  const AssetTable table({}, global, pages);
  const auto a = table.digests_for("/a.html");
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].source, "'sha256-g'");
  EXPECT_EQ(a[1].source, "'sha256-s'");
  EXPECT_EQ(a[1].kind, DigestKind::style);
  EXPECT_EQ(a[2].source, "'sha256-p'");
  ASSERT_EQ(table.digests_for("/b.html").size(), 1u);
  EXPECT_TRUE(AssetTable().digests_for("/a.html").empty());
}

TEST(AssetTableFetch, AcceptsAnyStreamTheFormatAllows) {
  // Several meta-blocks, metadata and uncompressed ones, every window size;
  // the data is longer than the smallest window.
  const std::string first(1500, 'x');
  for (int w = 10; w <= 24; ++w) {
    SCOPED_TRACE(w);
    // Metadata blocks add no output, so the expected result is the two uncompressed parts joined.
    const auto stream =
        BrotliWriter(w).metadata("note").uncompressed(first).metadata("z").uncompressed("tail").finish();
    const AssetEntry files[] = {{"/f", stream}};
    const auto got = AssetTable(files, {}, {}).fetch("/f");
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, bytes_of(first + "tail"));
  }
}

TEST(AssetTableFetch, OutputLongerThanManyBuffersIsKeptWhole) {
  std::string data;
  // Comma-separated counters are appended until the text reaches 60000 bytes, so that the output
  // has to grow across many decoder writes.
  for (int i = 0; data.size() < 60000; ++i) data += std::to_string(i) + ",";
  const auto stream = brotli_stored(data);
  const AssetEntry files[] = {{"/big", stream}};
  const auto got = AssetTable(files, {}, {}).fetch("/big");
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, bytes_of(data));
}

// Each damaged stream sits beside a good one, which shows that a failure under one key does not
// stop fetches under another. The "trailing byte" case shows that data after the end of the stream
// is refused.
TEST(AssetTableFetch, DamagedStreamsGiveNothing) {
  const std::string text(5000, 'q');  // more than one input chunk
  const auto good = brotli_stored(text);
  auto truncated = good;
  truncated.resize(good.size() - 100);
  auto trailing = good;
  trailing.push_back(0x00);
  auto cut_at_header = good;
  cut_at_header.resize(1);
  // Window bits "1 000 001" is the large-window marker, not a plain stream.
  const std::vector<std::uint8_t> large_window = {0x11, 0x00};
  // A metadata meta-block with its reserved bit set.
  const std::vector<std::uint8_t> reserved_bit = {0x0B | 0x60 | 0x80, 0x00};
  const std::vector<std::uint8_t> empty;

  struct Case {
    const char* what;
    // Each case holds a reference to one of the locals above, all of which live until the loop
    // ends.
    const std::vector<std::uint8_t>& stream;
  } cases[] = {{"truncated", truncated},       {"trailing byte", trailing},    {"header only", cut_at_header},
               {"large window", large_window}, {"reserved bit", reserved_bit}, {"empty", empty}};
  for (const Case& c : cases) {
    const AssetEntry files[] = {{"/x", c.stream}, {"/ok", good}};
    const AssetTable table(files, {}, {});
    EXPECT_FALSE(table.fetch("/x")) << c.what;
    EXPECT_TRUE(table.fetch("/ok")) << c.what;
  }
}

}  // namespace
}  // namespace orvane
