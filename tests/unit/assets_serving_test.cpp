// How the shell answers the web view from the asset table: whole requests
// through asset_protocol_handler, against the embedded table and against
// small tables that show the fallbacks.
#include <gtest/gtest.h>

#include <string>

#include "app/embedded_assets.hpp"
#include "shell/assets/serving.hpp"
#include "unit/assets_fixture.hpp"

namespace orvane {
namespace {

using test::brotli_stored;
using test::bytes_of;
using test::read_dist_file;

// This is the origin handed to the handler and also the value every answer must echo in
// Access-Control-Allow-Origin.
constexpr std::string_view kOrigin = "app://localhost";

// Only the URI is set, so the method, headers and body stay at their defaults. The origin argument
// lets a test serve under a different one.
WebResponse get(const AssetTable& table, std::string_view uri, std::string_view origin = kOrigin) {
  WebRequest r;
  r.uri = std::string(uri);
  return asset_protocol_handler(table, origin, r);
}

// Bodies are copied into a string so that they compare against text and print readably when a
// check fails.
std::string text_of(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// Every answer carries the origin header and a content type, and nothing
// else: no policy, caching, range or encoding header.
void expect_only_the_two_headers(const WebResponse& r, std::string_view origin) {
  EXPECT_EQ(r.header("Access-Control-Allow-Origin"), origin);
  EXPECT_TRUE(r.header("Content-Type"));
  EXPECT_EQ(r.headers.size(), 2u);
  EXPECT_FALSE(r.header("Content-Security-Policy"));
}

// Each body is checked against the file in dist/. A query or fragment is cut at whichever of "?"
// and "#" comes first. Keys match with case kept, so "APP.JS" falls back to the page. An encoded
// "?" ("%3F") stays part of the path. "/index" finds "/index.html" as a candidate. The page served
// in place of a missing ".svg" keeps "image/svg+xml", because the SVG extension wins over the
// sniffed HTML.
TEST(AssetServing, EmbeddedPageRequests) {
  struct Case {
    std::string_view uri;
    const char* file;  // the dist/ file whose bytes are the body
    std::string_view type;
  } cases[] = {
      {"app://localhost/", "index.html", "text/html"},
      {"app://localhost", "index.html", "text/html"},
      {"app://localhost/index.html", "index.html", "text/html"},
      {"app://localhost/index.html/", "index.html", "text/html"},
      {"app://localhost/index", "index.html", "text/html"},  // path + ".html"
      {"app://localhost/styles.css", "styles.css", "text/css"},
      {"app://localhost/styles.css?v=2#top", "styles.css", "text/css"},
      {"app://localhost/app.js", "app.js", "text/javascript"},
      {"app://localhost/app.js#x?y", "app.js", "text/javascript"},
      {"app://localhost/app.js/", "app.js", "text/javascript"},
      {"app://localhost/%73tyles.css", "styles.css", "text/css"},
      {"app://localhost/app%2Ejs", "app.js", "text/javascript"},
      {"app://localhost//app.js", "app.js", "text/javascript"},
      {"app://localhost/./app.js", "app.js", "text/javascript"},
      {"app://localhost/\\app.js", "app.js", "text/javascript"},
      {"app://localhost/%5Capp.js", "app.js", "text/javascript"},
      // Decoding comes after the trailing "/" is cut, so an encoded one
      // stays; it is part of what follows the last "." and no extension
      // of the table matches "css/".
      {"app://localhost/styles.css%2F", "styles.css", "text/html"},
      // Paths that name no file get the page, typed by its signature.
      {"app://localhost/missing", "index.html", "text/html"},
      {"app://localhost/missing.css", "index.html", "text/html"},
      {"app://localhost/favicon.ico", "index.html", "text/html"},
      {"app://localhost/missing.svg", "index.html", "image/svg+xml"},
      {"app://localhost/APP.JS", "index.html", "text/html"},
      {"app://localhost/Index.html", "index.html", "text/html"},
      {"app://localhost/app.js%3Fx", "index.html", "text/html"},
      {"app://localhost/%zz%4", "index.html", "text/html"},
      {"app://localhost/%FF%FE", "index.html", "text/html"},
      // ".." is kept as a part, so it never climbs out of the table.
      {"app://localhost/sub/../app.js", "index.html", "text/html"},
      {"app://localhost/%2e%2e/app.js", "index.html", "text/html"},
      // Windows drive and share designations never name an entry.
      {"app://localhost/C:/app.js", "index.html", "text/html"},
      {"app://localhost/c:app.js", "index.html", "text/html"},
      {"app://localhost/%5C%5Cserver%5Cshare%5Capp.js", "index.html", "text/html"},
      // Not our origin: the raw path is empty.
      {"http://app.localhost/app.js", "index.html", "text/html"},
      {"", "index.html", "text/html"},
  };
  // One table serves every case; a request leaves nothing behind that would change the next one.
  const AssetTable table = embedded_asset_table();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    const WebResponse r = get(table, c.uri);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.reason, "OK");
    // The lowercase name shows that header lookup ignores case, since other tests ask for
    // "Content-Type".
    EXPECT_EQ(r.header("content-type"), c.type);
    EXPECT_EQ(r.body, read_dist_file(c.file));
    expect_only_the_two_headers(r, kOrigin);
  }
}

// Only the URI matters. A POST carrying range, encoding and conditional headers plus a body gets
// the same two headers and the full body that a plain GET gets.
TEST(AssetServing, MethodHeadersAndBodyDoNotChangeTheAnswer) {
  const AssetTable table = embedded_asset_table();
  const WebResponse plain = get(table, "app://localhost/app.js");
  WebRequest odd;
  odd.method = "POST";
  odd.uri = "app://localhost/app.js";
  odd.headers = {{"Range", "bytes=0-9"}, {"Accept-Encoding", "br"}, {"If-None-Match", "\"x\""}};
  odd.body = bytes_of("payload");
  const WebResponse r = asset_protocol_handler(table, kOrigin, odd);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.headers, plain.headers);
  EXPECT_EQ(r.body, plain.body);
  EXPECT_EQ(r.body, read_dist_file("app.js"));
}

TEST(AssetServing, WindowsOriginIsHonoured) {
  const AssetTable table = embedded_asset_table();
  constexpr std::string_view win = "http://app.localhost";
  const WebResponse r = get(table, "http://app.localhost/styles.css", win);
  EXPECT_EQ(r.header("content-type"), "text/css");
  EXPECT_EQ(r.body, read_dist_file("styles.css"));
  expect_only_the_two_headers(r, win);
  // The Linux origin means nothing under the Windows one.
  EXPECT_EQ(get(table, "app://localhost/styles.css", win).body, read_dist_file("index.html"));
}

// A table of chosen files, each stored as a valid stream unless damaged.
struct Fixture {
  // keys and streams are parallel lists: index i of one belongs with index i of the other.
  std::vector<std::string> keys;
  std::vector<std::vector<std::uint8_t>> streams;
  // entries is rebuilt by table() from the two lists above.
  std::vector<AssetEntry> entries;

  // Each add stores the content as a valid Brotli stream from the fixture helper, and returns the
  // fixture so that calls can be chained.
  Fixture& add(std::string key, std::string_view content) { return add_stream(std::move(key), brotli_stored(content)); }
  Fixture& add_damaged(std::string key, std::string_view content) {
    auto s = brotli_stored(content);
    s.pop_back();  // cut short: the decoder wants more input
    return add_stream(std::move(key), std::move(s));
  }
  // Callers use this directly only for a stream they have already altered.
  Fixture& add_stream(std::string key, std::vector<std::uint8_t> stream) {
    keys.push_back(std::move(key));
    streams.push_back(std::move(stream));
    return *this;
  }
  // The entries are cleared first so that calling table() again does not list each file twice. The
  // table gets no global or per-page digests.
  AssetTable table() {
    entries.clear();
    for (std::size_t i = 0; i < keys.size(); ++i) entries.push_back({keys[i], streams[i]});
    return AssetTable(entries, {}, {});
  }
};

TEST(AssetServing, CandidatesAreTriedInOrder) {
  struct Case {
    const char* what;
    std::vector<const char*> present;  // keys in the table; each holds "<p>" + its key
    std::string_view uri;
    std::string_view served_key;
  } cases[] = {
      {"the path itself first",
       {"/index.html", "/missing/index.html", "/missing.html", "/missing"},
       "app://localhost/missing",
       "/missing"},
      {"then path + .html",
       {"/index.html", "/missing/index.html", "/missing.html"},
       "app://localhost/missing",
       "/missing.html"},
      {"then path + /index.html",
       {"/index.html", "/missing/index.html"},
       "app://localhost/missing",
       "/missing/index.html"},
      {"then the page", {"/index.html", "/other.html"}, "app://localhost/missing", "/index.html"},
      {"a trailing slash finds the folder's page",
       {"/index.html", "/docs/index.html"},
       "app://localhost/docs/",
       "/docs/index.html"},
      {"an empty path tries \"/\" and \"/.html\" first", {"/index.html", "/.html"}, "app://localhost//", "/.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    // Each body is "<p>" plus its own key, which shows which key was served. The "<p>" also makes
    // every body sniff as HTML, whatever the key's extension.
    for (const char* k : c.present) f.add(k, std::string("<p>") + k);
    const WebResponse r = get(f.table(), c.uri);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(text_of(r.body), std::string("<p>") + std::string(c.served_key));
    EXPECT_EQ(r.header("content-type"), "text/html");
  }
}

// The stream for "/app.js" does not decode, so it counts as missing and the page is served in its
// place. The sniffed doctype then sets the type.
TEST(AssetServing, DamagedStreamFallsBackLikeAMissingFile) {
  Fixture f;
  f.add_damaged("/app.js", "console.log(1);").add("/index.html", "<!DOCTYPE html><p>page");
  const WebResponse r = get(f.table(), "app://localhost/app.js");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(text_of(r.body), "<!DOCTYPE html><p>page");
  EXPECT_EQ(r.header("content-type"), "text/html");  // the sniffed page wins over ".js"
}

// When neither a candidate nor the page yields bytes, the answer is a 500 whose text is "asset not
// found: " plus the normalised path. For "/%61%FF/?q", the query and both slashes are cut, "%61"
// and "%FF" are decoded, and the invalid byte becomes the replacement sequence.
TEST(AssetServing, NothingFoundIsAnErrorAnswer) {
  struct Case {
    const char* what;
    Fixture table;
    std::string_view uri;
    std::string_view body;
  } cases[] = {
      {"empty table", Fixture{}, "app://localhost/missing", "asset not found: missing"},
      {"empty table, root", Fixture{}, "app://localhost/", "asset not found: index.html"},
      {"damaged page", std::move(Fixture{}.add_damaged("/index.html", "<p>x")), "app://localhost/a.css",
       "asset not found: a.css"},
      {"path is decoded in the text", Fixture{}, "app://localhost/%61%FF/?q", "asset not found: a\xEF\xBF\xBD"},
  };
  // The reference is not const because table() rewrites the fixture's entries.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WebResponse r = get(c.table.table(), c.uri);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.reason, "Internal Server Error");
    EXPECT_EQ(r.header("content-type"), "text/plain");
    EXPECT_EQ(text_of(r.body), c.body);
    expect_only_the_two_headers(r, kOrigin);
  }
}

TEST(AssetServing, HtmlIsServedAsValidUtf8AndOtherFilesAsStored) {
  // The page holds a stray "\xFF" and a cut "\xE2\x82", each of which becomes one replacement. The
  // .bin data, whose string_view is given length 4 so that it keeps its zero byte, is served
  // unchanged.
  Fixture f;
  f.add("/page.html", "<p>a\xFF"
                      "b\xE2\x82</p>")
      .add("/data.bin", std::string_view("\xFF\x00\xE2\x82", 4));
  const AssetTable table = f.table();
  const WebResponse page = get(table, "app://localhost/page");
  EXPECT_EQ(text_of(page.body), "<p>a\xEF\xBF\xBD"
                                "b\xEF\xBF\xBD</p>");
  EXPECT_EQ(page.header("content-type"), "text/html");
  const WebResponse data = get(table, "app://localhost/data.bin");
  EXPECT_EQ(text_of(data.body), std::string("\xFF\x00\xE2\x82", 4));
  EXPECT_EQ(data.header("content-type"), "application/octet-stream");
}

// Bytes that look like PNG under a .css name are served as PNG, and "<?xml" in a .txt file is
// served as XML. An .svg name keeps its own type even though the content sniffs as HTML.
TEST(AssetServing, SniffedSignatureWinsOverTheNameExceptForSvg) {
  Fixture f;
  f.add("/img.css", "\x89PNG\r\n\x1A\n....").add("/pic.svg", "<html>not really").add("/x.txt", "<?xml ?>");
  const AssetTable table = f.table();
  EXPECT_EQ(get(table, "app://localhost/img.css").header("content-type"), "image/png");
  EXPECT_EQ(get(table, "app://localhost/pic.svg").header("content-type"), "image/svg+xml");
  EXPECT_EQ(get(table, "app://localhost/x.txt").header("content-type"), "text/xml");
}

}  // namespace
}  // namespace orvane
