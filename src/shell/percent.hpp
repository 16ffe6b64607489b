// Percent-decoding of the paths in web-view request addresses.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// What a "%" that is not followed by two hexadecimal digits does.
enum class BadEscape {
  keep,  // it stays as it is, and so do the characters after it
  fail,  // the whole text is refused
};

// Each "%" followed by two hexadecimal digits (either case) becomes that
// byte, NUL included; "+" and every other character stay as they are.
// Nothing when `bad` is `fail` and the text has a bad escape.
std::optional<std::string> percent_decode(std::string_view text, BadEscape bad);

}  // namespace orvane
