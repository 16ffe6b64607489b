// Request paths and stored streams from the fuzzer, through the path rules,
// the lookup, fetch and the request handler.
//
// Input: a path (length-prefixed by FuzzedDataProvider), then the bytes of
// a stream stored under "/x" beside a sound "/index.html".
#include <brotli/decode.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/embedded_assets.hpp"
#include "shell/assets/request_path.hpp"
#include "shell/assets/serving.hpp"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_assets: %s\n", what);
    std::abort();
  }
}

// A stream of one uncompressed meta-block holding "<p>page", then an
// empty last one (window bits 22).
constexpr std::uint8_t kPage[] = {0x0B, 0x03, 0x80, 0x3C, 0x70, 0x3E, 0x70, 0x61, 0x67, 0x65, 0x03};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  FuzzedDataProvider in(data, size);
  const std::string path = in.ConsumeRandomLengthString(512);
  const std::vector<std::uint8_t> stream = in.ConsumeRemainingBytes<std::uint8_t>();

  // The path rules: valid UTF-8 out, and a key is already in its own form.
  const std::string normal = normalise_request_path(path);
  check(utf8_with_replacement(normal) == normal, "normalised path is not valid UTF-8");
  const std::string key = asset_key(normal);
  check(asset_key(key) == key, "key formation is not stable");

  // While the page is in the table and decodes, every request is answered
  // with something, and with the origin header.
  const AssetTable embedded = embedded_asset_table();
  for (const std::string& uri : {"app://localhost" + path, path}) {
    WebRequest request;
    request.uri = uri;
    const WebResponse r = asset_protocol_handler(embedded, "app://localhost", request);
    check(r.status == 200, "the embedded table left a request unanswered");
    check(r.header("Access-Control-Allow-Origin") == "app://localhost", "origin header missing");
    check(r.header("content-type").has_value(), "content type missing");
  }

  // Any stored stream: fetch agrees with the stock one-shot decoder, and a
  // stream that does not decode falls back to the page.
  const AssetEntry files[] = {{"/x", stream}, {"/index.html", kPage}};
  const AssetTable table(files, {}, {});
  const auto fetched = table.fetch("/x");
  if (fetched) {
    std::vector<std::uint8_t> plain(fetched->size() + 1);
    std::size_t plain_size = plain.size();
    check(BrotliDecoderDecompress(stream.size(), stream.data(), &plain_size, plain.data()) ==
              BROTLI_DECODER_RESULT_SUCCESS,
          "fetch decoded what the stock decoder refuses");
    plain.resize(plain_size);
    check(plain == *fetched, "fetch and the stock decoder disagree");
  }
  auto found = asset_lookup(table, "/x");
  check(found.has_value(), "lookup failed with a sound page in the table");
  if (!fetched) check(std::string(found->bytes.begin(), found->bytes.end()) == "<p>page", "no fallback to the page");
  auto any = asset_lookup(table, path);
  check(any.has_value(), "lookup of a fuzzed path failed with a sound page in the table");
  return 0;
}
