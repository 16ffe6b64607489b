// The content type of a served file: its signature first, then its name.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvane {

// The type that the bytes' signature names: HTML by its opening tag, common
// image, audio, video, font, archive, document and executable formats, XML
// and shell scripts. Nothing for anything else; style sheets and scripts
// carry no signature and are never recognised.
std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes);

// The type for what follows the last "." of the path (the whole path when it
// has none), compared with case; "text/html" for anything not listed.
std::string_view extension_content_type(std::string_view path);

// A ".svg" path is typed by its name alone; anything else by its signature
// when it has one, else by its name.
std::string_view choose_content_type(std::string_view path, std::span<const std::uint8_t> bytes);

}  // namespace orvane
