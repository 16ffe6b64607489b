// The page files compiled into the executable, each one brotli stream, with
// the content-security digests of the page's scripts. The table holds only
// views of constant data and owns no heap memory.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvane {

enum class DigestKind : std::uint8_t { script, style };

struct ScriptDigest {
  DigestKind kind = DigestKind::script;
  std::string_view source;  // "'sha256-" + base64 + "'", 53 characters
};

struct AssetEntry {
  std::string_view key;                // "/index.html"
  std::span<const std::uint8_t> data;  // the brotli stream as stored
};

struct PageDigests {
  std::string_view key;
  std::span<const ScriptDigest> digests;
};

class ShellBackend;  // the running application, as the shell hands it to on_start

class AssetTable {
 public:
  constexpr AssetTable() = default;
  constexpr AssetTable(std::span<const AssetEntry> files, std::span<const ScriptDigest> global_digests,
                       std::span<const PageDigests> page_digests)
      : files_(files), global_digests_(global_digests), page_digests_(page_digests) {}

  // Called once by the shell after it has created the windows, with the
  // running application. It does nothing: the table holds no state to set
  // up. It stays as the one moment at which the shell tells its content of
  // the start.
  void on_start(const ShellBackend&) const {}

  // The file stored under exactly this key, decompressed afresh into a new
  // buffer; nothing for an unknown key or a stream that does not decode.
  std::optional<std::vector<std::uint8_t>> fetch(std::string_view key) const;

  // Every stored (key, compressed bytes) pair.
  std::span<const AssetEntry> entries() const { return files_; }

  // The global digests, then those stored for the page's key.
  std::vector<ScriptDigest> digests_for(std::string_view key) const;

 private:
  std::span<const AssetEntry> files_;
  std::span<const ScriptDigest> global_digests_;
  std::span<const PageDigests> page_digests_;
};

}  // namespace orvane
