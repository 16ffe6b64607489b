// Z85: the base-85 text encoding with the standard alphabet (4 bytes <-> 5 chars).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The input length must be a multiple of 4; otherwise the result is empty.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);
// The text length must be a multiple of 5 and use only the alphabet.
std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text);

}  // namespace orvane
