// A message the page posts to the Windows web view reaches the shell as
// JSON text (UTF-16). The bridge's reader takes the message as the page
// wrote it, as UTF-8 bytes with their length: a string the page posted is
// decoded here, any other value is handed over as its JSON text, as the
// GTK backend does. The runtime's own string getter stops at the first
// zero code unit, which would let "{...valid call...}\u0000garbage" pass
// as the valid call; decoding the JSON keeps the zero and the rest, and
// the reader's own rules then apply to the whole message.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/bridge/json_scan.hpp"

namespace orvane {

// UTF-16 code units as UTF-8; a surrogate without its partner becomes
// U+FFFD.
inline std::string utf16_to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      bridge::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      bridge::append_utf8(out, 0xFFFD);
    } else {
      bridge::append_utf8(out, u);
    }
  }
  return out;
}

// The code units of a JSON string literal that is the whole text (white
// space around it allowed); nothing when the text is anything else.
inline std::optional<std::u16string> json_string_literal(std::u16string_view json) {
  const auto is_space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
  while (!json.empty() && is_space(json.front())) json.remove_prefix(1);
  while (!json.empty() && is_space(json.back())) json.remove_suffix(1);
  if (json.size() < 2 || json.front() != u'"' || json.back() != u'"') return std::nullopt;
  const std::u16string_view body = json.substr(1, json.size() - 2);
  std::u16string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char16_t c = body[i];
    if (c == u'"') return std::nullopt;  // the literal ends before the text does
    if (c != u'\\') {
      out += c;
      continue;
    }
    if (++i == body.size()) return std::nullopt;
    switch (body[i]) {
      case u'"': out += u'"'; break;
      case u'\\': out += u'\\'; break;
      case u'/': out += u'/'; break;
      case u'b': out += u'\b'; break;
      case u'f': out += u'\f'; break;
      case u'n': out += u'\n'; break;
      case u'r': out += u'\r'; break;
      case u't': out += u'\t'; break;
      case u'u': {
        if (body.size() - i < 5) return std::nullopt;
        char16_t unit = 0;
        for (std::size_t k = 1; k <= 4; ++k) {
          const char16_t h = body[i + k];
          unit = static_cast<char16_t>(unit << 4);
          if (h >= u'0' && h <= u'9')
            unit = static_cast<char16_t>(unit | (h - u'0'));
          else if (h >= u'a' && h <= u'f')
            unit = static_cast<char16_t>(unit | (h - u'a' + 10));
          else if (h >= u'A' && h <= u'F')
            unit = static_cast<char16_t>(unit | (h - u'A' + 10));
          else
            return std::nullopt;
        }
        out += unit;
        i += 4;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

// The message as the bridge's reader takes it: a posted string decoded
// (escaped surrogate pairs joined, "\u0000" kept as a zero byte), any other
// value as its JSON text.
inline std::string web_message_text(std::u16string_view json) {
  if (auto units = json_string_literal(json)) return utf16_to_utf8(*units);
  return utf16_to_utf8(json);
}

}  // namespace orvane
