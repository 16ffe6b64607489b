// Checking a JSON text without parsing it into a tree: one pass over its
// bytes that builds nothing, so that a message can be judged before any of
// it is decoded, whatever its size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orvane::bridge {

enum class JsonSyntax { ok, not_json, too_deep };

// Whether text is one JSON value, with nothing but white space around it.
// The verdict is that of nlohmann::json::accept, with three exceptions: a
// text nested deeper than max_depth brackets is too_deep; a leading
// byte-order mark is not JSON (no script writes one into a message); and
// nor is a text with a zero byte, where that parser stops reading and
// accepts whatever came before.
//
// When the value is an object, on_member sees each of its own members in
// order: the name as written (a JSON string, quotes included) and the text
// of the value. It is called before the text has been read to its end.
using JsonMemberFn = std::function<void(std::string_view name, std::string_view value)>;
JsonSyntax scan_json(std::string_view text, std::size_t max_depth, const JsonMemberFn& on_member = {});

// What a JSON string that scan_json accepted says, as UTF-8. raw is the
// string as written, quotes included.
std::string decode_json_string(std::string_view raw);

// Appends the code point as UTF-8.
void append_utf8(std::string& out, std::uint32_t code);

}  // namespace orvane::bridge
