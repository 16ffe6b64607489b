// Build-time generator: the page folder -> the C++ source of the embedded
// asset table.
//
//   orvane_gen_assets DIST_DIR OUTPUT.cpp
//
// Every file of DIST_DIR goes in under "/" + its relative path, as one brotli
// stream of its bytes exactly as stored. Each of the page's scripts also
// gets its content-security digest. A file that cannot be read fails the
// build with its path.
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "gen_common.hpp"
#include "portable/owner.hpp"
#include "shell/assets/content_type.hpp"

namespace fs = std::filesystem;
using orvane::gen::Error;

namespace {

struct Asset {
  std::string key;
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> read_asset(const fs::path& path) {
  auto bytes = orvane::gen::read_file(path);
  if (!bytes)
    throw Error{path.string() + (bytes.error() == orvane::gen::FileReadError::cannot_open ? ": cannot open the file"
                                                                                      : ": cannot read the file")};
  return std::move(*bytes);
}

std::vector<Asset> collect(const fs::path& dist) {
  std::error_code ec;
  if (!fs::is_directory(dist, ec)) throw Error{dist.string() + ": not a readable directory"};
  std::vector<Asset> assets;
  fs::recursive_directory_iterator it(dist, ec), end;
  if (ec) throw Error{dist.string() + ": " + ec.message()};
  for (; it != end; it.increment(ec)) {
    if (ec) throw Error{it->path().string() + ": " + ec.message()};
    const fs::path& path = it->path();
    if (it->is_directory(ec)) continue;
    // A broken link or a special file is a file we cannot embed: say so
    // rather than leave it out of the table unnoticed.
    if (!it->is_regular_file(ec)) throw Error{path.string() + ": not a regular file"};
    std::string key = "/" + path.lexically_relative(dist).generic_string();
    assets.push_back({std::move(key), read_asset(path)});
  }
  if (ec) throw Error{dist.string() + ": " + ec.message()};
  std::sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) { return a.key < b.key; });
  return assets;
}

// One stream, window bits 22, the whole file in one last meta-block: the
// input block is as large as the encoder allows and the whole input is
// handed over with a single FINISH, so the encoder never has a reason to
// close a meta-block early.
std::vector<std::uint8_t> compress(const Asset& asset) {
  const orvane::Owner<BrotliEncoderState*, &BrotliEncoderDestroyInstance> encoder(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
  BrotliEncoderState* s = encoder.get();
  if (!s) throw Error{asset.key + ": cannot create the brotli encoder"};
  const auto size_hint =
      static_cast<std::uint32_t>(std::min<std::size_t>(asset.bytes.size(), std::numeric_limits<std::uint32_t>::max()));
  bool ok = BrotliEncoderSetParameter(s, BROTLI_PARAM_QUALITY, BROTLI_MAX_QUALITY) &&
            BrotliEncoderSetParameter(s, BROTLI_PARAM_LGWIN, 22) &&
            BrotliEncoderSetParameter(s, BROTLI_PARAM_LGBLOCK, BROTLI_MAX_INPUT_BLOCK_BITS) &&
            BrotliEncoderSetParameter(s, BROTLI_PARAM_SIZE_HINT, size_hint);
  std::vector<std::uint8_t> out;
  std::size_t avail_in = asset.bytes.size();
  const std::uint8_t* next_in = asset.bytes.data();
  std::uint8_t chunk[1 << 16];
  while (ok && !BrotliEncoderIsFinished(s)) {
    std::size_t avail_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    ok = BrotliEncoderCompressStream(s, BROTLI_OPERATION_FINISH, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.insert(out.end(), chunk, next_out);
  }
  if (!ok) throw Error{asset.key + ": brotli compression failed"};
  return out;
}

// A script of the page: a file that the shell serves as JavaScript, by the
// rule it serves it with (the path it is asked for has no leading "/").
bool is_script(const Asset& asset) {
  return orvane::choose_content_type(std::string_view(asset.key).substr(1), asset.bytes) == "text/javascript";
}

// "'sha256-" + base64(SHA-256) + "'" over the text with CRLF pairs made LF:
// a policy hash is checked against the script text the browser sees, and
// the browser reads the CRLF of the stored file as LF.
std::string script_digest(const Asset& asset) {
  const std::vector<std::uint8_t>& bytes = asset.bytes;
  std::vector<std::uint8_t> text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i]);
  }
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int hash_len = 0;
  if (!EVP_Digest(text.data(), text.size(), hash, &hash_len, EVP_sha256(), nullptr) || hash_len != 32)
    throw Error{asset.key + ": SHA-256 failed"};
  unsigned char b64[45];  // 4 * ceil(32 / 3) + the terminator
  int n = EVP_EncodeBlock(b64, hash, static_cast<int>(hash_len));
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

// The key as a line comment: printable ASCII only, no backslash (a trailing
// one would continue the comment onto the next line).
std::string comment_text(std::string_view key) {
  std::string s(key);
  for (char& c : s)
    if (c < 0x20 || c > 0x7e || c == '\\') c = '?';
  return s;
}

void write_bytes(std::ostream& out, const char* type, const std::string& name, std::span<const std::uint8_t> bytes) {
  out << "constexpr " << type << ' ' << name << "[] = {";
  orvane::gen::write_byte_values(out, bytes, 20, "\n   ", " ");
  out << "\n};\n";
}

std::string generate(const std::vector<Asset>& assets) {
  std::ostringstream out;
  out << "// Generated by orvane_gen_assets from the page folder. Do not edit.\n"
         "#include \"app/embedded_assets.hpp\"\n\n"
         "namespace orvane {\nnamespace {\n\n";
  std::vector<std::string> digests;
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const Asset& a = assets[i];
    std::vector<std::uint8_t> stream = compress(a);
    out << "// " << comment_text(a.key) << ": " << a.bytes.size() << " bytes, " << stream.size() << " compressed\n";
    write_bytes(out, "char", "k_key_" + std::to_string(i),
                {reinterpret_cast<const std::uint8_t*>(a.key.data()), a.key.size()});
    write_bytes(out, "std::uint8_t", "k_data_" + std::to_string(i), stream);
    out << '\n';
    if (is_script(a)) digests.push_back(script_digest(a));
  }
  if (!assets.empty()) {
    out << "constexpr AssetEntry k_files[] = {\n";
    for (std::size_t i = 0; i < assets.size(); ++i)
      out << "    {std::string_view(k_key_" << i << ", " << assets[i].key.size() << "), k_data_" << i << "},\n";
    out << "};\n";
  }
  if (!digests.empty()) {
    out << "constexpr ScriptDigest k_global_digests[] = {\n";
    for (const std::string& digest : digests) out << "    {DigestKind::script, \"" << digest << "\"},\n";
    out << "};\n";
  }
  out << "\n}  // namespace\n\n"
         "AssetTable embedded_asset_table() {\n"
      << "  return AssetTable(" << (assets.empty() ? "{}" : "k_files") << ", "
      << (digests.empty() ? "{}" : "k_global_digests") << ", {});\n"
      << "}\n\n}  // namespace orvane\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  return orvane::gen::run_generator(argc, argv, "orvane_gen_assets DIST_DIR OUTPUT.cpp",
                                    "orvane_gen_assets: ", [](const fs::path& dist, const fs::path& out) {
                                      orvane::gen::write_atomically(out, generate(collect(dist)));
                                    });
}
