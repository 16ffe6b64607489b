// Helpers for the asset tests: the page files as they lie in dist/, and
// small brotli streams written bit by bit (RFC 7932), for tables whose
// entries the tests choose.
#pragma once
#include <cstdint>
#include <span>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::test {

inline std::vector<std::uint8_t> read_dist_file(std::string_view name) {
  std::ifstream in(std::filesystem::path(ORVANE_SOURCE_DIR) / "dist" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// Writes a brotli stream of uncompressed and metadata meta-blocks, which
// needs no entropy coding and so can be built by hand.
class BrotliWriter {
 public:
  explicit BrotliWriter(int window_bits) {
    if (window_bits == 16) {
      bits(0, 1);
    } else if (window_bits >= 18) {
      bits(1, 1);
      bits(static_cast<std::uint32_t>(window_bits - 17), 3);
    } else if (window_bits == 17) {
      bits(1, 1);
      bits(0, 3);
      bits(0, 3);
    } else {  // 10 to 15
      bits(1, 1);
      bits(0, 3);
      bits(static_cast<std::uint32_t>(window_bits - 8), 3);
    }
  }

  // ISLAST 0, four nibbles of MLEN - 1, ISUNCOMPRESSED 1, then the bytes.
  BrotliWriter& uncompressed(std::string_view data) {
    bits(0, 1);
    bits(0, 2);
    bits(static_cast<std::uint32_t>(data.size() - 1), 16);
    bits(1, 1);
    align();
    out_.insert(out_.end(), data.begin(), data.end());
    return *this;
  }

  // ISLAST 0, six nibbles of MLEN - 1, ISUNCOMPRESSED 1, and none of the
  // bytes: a stream cut short after a header announcing up to 16 MiB.
  BrotliWriter& uncompressed_header_only(std::size_t mlen) {
    bits(0, 1);
    bits(2, 2);
    bits(static_cast<std::uint32_t>(mlen - 1), 24);
    bits(1, 1);
    align();
    return *this;
  }

  std::vector<std::uint8_t> unfinished() const { return out_; }

  // ISLAST 0, MNIBBLES 0 (metadata), reserved 0, one byte of MSKIPLEN - 1.
  BrotliWriter& metadata(std::string_view data) {
    bits(0, 1);
    bits(3, 2);
    bits(0, 1);
    bits(1, 2);
    bits(static_cast<std::uint32_t>(data.size() - 1), 8);
    align();
    out_.insert(out_.end(), data.begin(), data.end());
    return *this;
  }

  // ISLAST 1, ISLASTEMPTY 1.
  std::vector<std::uint8_t> finish() {
    bits(1, 1);
    bits(1, 1);
    align();
    return out_;
  }

 private:
  void bits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (bit_ == 0) out_.push_back(0);
      out_.back() |= static_cast<std::uint8_t>(((value >> i) & 1u) << bit_);
      bit_ = (bit_ + 1) % 8;
    }
  }
  void align() { bit_ = 0; }

  std::vector<std::uint8_t> out_;
  int bit_ = 0;
};

// A stream holding exactly `data`, in one uncompressed meta-block.
inline std::vector<std::uint8_t> brotli_stored(std::string_view data, int window_bits = 22) {
  BrotliWriter w(window_bits);
  if (!data.empty()) w.uncompressed(data);
  return w.finish();
}

// The first fields of a brotli stream (RFC 7932, 9.1 and 9.2), read bit by
// bit from the front.
struct StreamHeader {
  bool complete = true;  // false when the stream ends inside these fields
  int window_bits = 0;
  bool is_last = false;
  bool is_last_empty = false;
  bool is_metadata = false;
  std::size_t mlen = 0;
};

inline StreamHeader parse_header(std::span<const std::uint8_t> s) {
  StreamHeader h;
  std::size_t pos = 0;
  auto bits = [&](int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++pos) {
      if (pos / 8 >= s.size())
        h.complete = false;
      else
        v |= static_cast<std::uint32_t>((s[pos / 8] >> (pos % 8)) & 1u) << i;
    }
    return v;
  };
  if (bits(1) == 0) {
    h.window_bits = 16;
  } else if (std::uint32_t n = bits(3); n != 0) {
    h.window_bits = static_cast<int>(17 + n);
  } else {
    std::uint32_t m = bits(3);
    h.window_bits = m == 0 ? 17 : static_cast<int>(8 + m);
  }
  h.is_last = bits(1) == 1;
  if (h.is_last && (h.is_last_empty = bits(1) == 1)) return h;
  std::uint32_t nibbles = bits(2);
  if (nibbles == 3) {
    h.is_metadata = true;
    return h;
  }
  h.mlen = bits(4 * static_cast<int>(nibbles + 4)) + 1;
  return h;
}

}  // namespace orvane::test
