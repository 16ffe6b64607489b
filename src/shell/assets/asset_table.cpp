#include "shell/assets/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdlib>

#include "platform/allocation.hpp"
#include "platform/brotli_owner.hpp"

namespace orvane {

namespace {

constexpr std::size_t kChunk = 4096;

// The decoder's memory comes from the program's own allocator, so running
// out of it while decoding ends the process like any other failed
// allocation; left to plain malloc, the decoder would report it as a
// damaged stream and the page would be served in place of the file.
void* decoder_alloc(void*, std::size_t size) { return allocate(size); }
void decoder_free(void*, void* p) { std::free(p); }

// One brotli stream, decoded chunk by chunk. Anything short of a complete
// stream that uses up exactly the stored bytes counts as damaged: a
// truncated stream, a decoding error, or bytes left over after the end.
std::optional<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> stored) {
  BrotliDecoderOwner state(BrotliDecoderCreateInstance(decoder_alloc, decoder_free, nullptr));
  if (!state) return std::nullopt;

  std::vector<std::uint8_t> out;
  out.reserve(stored.size());
  std::uint8_t in_buf[kChunk];
  std::uint8_t out_buf[kChunk];
  std::size_t pos = 0;       // next stored byte not yet in in_buf
  std::size_t avail_in = 0;  // bytes of in_buf the decoder has not taken
  const std::uint8_t* next_in = in_buf;

  for (;;) {
    if (avail_in == 0 && pos < stored.size()) {
      avail_in = std::min(kChunk, stored.size() - pos);
      std::copy_n(stored.data() + pos, avail_in, in_buf);
      pos += avail_in;
      next_in = in_buf;
    }
    std::size_t avail_out = kChunk;
    std::uint8_t* next_out = out_buf;
    BrotliDecoderResult r =
        BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.insert(out.end(), out_buf, next_out);
    switch (r) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (avail_in != 0 || pos != stored.size()) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT: break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (pos == stored.size()) return std::nullopt;
        break;
      case BROTLI_DECODER_RESULT_ERROR:
      default: return std::nullopt;
    }
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> AssetTable::fetch(std::string_view key) const {
  for (const AssetEntry& e : files_)
    if (e.key == key) return decode(e.data);
  return std::nullopt;
}

std::vector<ScriptDigest> AssetTable::digests_for(std::string_view key) const {
  std::vector<ScriptDigest> out(global_digests_.begin(), global_digests_.end());
  for (const PageDigests& p : page_digests_)
    if (p.key == key) {
      out.insert(out.end(), p.digests.begin(), p.digests.end());
      break;
    }
  return out;
}

}  // namespace orvane
