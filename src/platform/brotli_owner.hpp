// Owner of a brotli decoder's state. Header only: the code that includes it
// links the brotli decoder itself.
#pragma once
#include <brotli/decode.h>

#include "portable/owner.hpp"

namespace orvane {

namespace brotli_release {
inline void decoder(BrotliDecoderState* s) { BrotliDecoderDestroyInstance(s); }
}  // namespace brotli_release

using BrotliDecoderOwner = Owner<BrotliDecoderState*, &brotli_release::decoder>;

}  // namespace orvane
