#include "shell/assets/request_path.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shell/percent.hpp"

namespace orvane {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How many bytes the sequence led by `lead` takes, and the range its first
// continuation byte must lie in (which rules out overlong forms, surrogates
// and values past U+10FFFF). 0 for a byte that cannot start a sequence.
struct LeadRule {
  int length;
  std::uint8_t lo, hi;
};

LeadRule lead_rule(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// The sequence that starts at bytes[i]: a whole valid one, or the maximal
// prefix of one that is cut short or broken (at least one byte), which
// counts as one invalid sequence.
struct Utf8Step {
  bool valid;
  std::size_t length;
};

Utf8Step utf8_step(std::string_view bytes, std::size_t i) {
  auto b = static_cast<std::uint8_t>(bytes[i]);
  if (b < 0x80) return {true, 1};
  LeadRule rule = lead_rule(b);
  if (rule.length == 0) return {false, 1};
  std::size_t n = 1;
  while (n < static_cast<std::size_t>(rule.length) && i + n < bytes.size()) {
    auto c = static_cast<std::uint8_t>(bytes[i + n]);
    std::uint8_t lo = n == 1 ? rule.lo : 0x80, hi = n == 1 ? rule.hi : 0xBF;
    if (c < lo || c > hi) break;
    ++n;
  }
  return {n == static_cast<std::size_t>(rule.length), n};
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of a leading "C:" or "\\server\share", 0 when there is none.
std::size_t windows_prefix_length(std::string_view text) {
  if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') return 2;
  if (!text.starts_with("\\\\")) return 0;
  std::size_t server_end = text.find_first_of("/\\", 2);
  if (server_end == std::string_view::npos || server_end == 2 || text[server_end] != '\\') return 0;
  std::size_t share_end = text.find_first_of("/\\", server_end + 1);
  if (share_end == server_end + 1) return 0;
  return share_end == std::string_view::npos ? text.size() : share_end;
}

}  // namespace

std::string utf8_with_replacement(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Copy the valid run up to the next bad sequence in one piece.
    std::size_t run = i;
    Utf8Step step{};
    while (run < bytes.size() && (step = utf8_step(bytes, run)).valid) run += step.length;
    out.append(bytes.substr(i, run - i));
    if (run == bytes.size()) break;
    out += kReplacement;
    i = run + step.length;
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    // Pages are mostly ASCII: pass over it eight bytes at a time, as every
    // page request checks its whole file.
    std::uint64_t word;
    if (i + 8 <= bytes.size() && (std::memcpy(&word, bytes.data() + i, 8), (word & 0x8080808080808080u) == 0)) {
      i += 8;
      continue;
    }
    Utf8Step step = utf8_step(bytes, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

std::string normalise_request_path(std::string_view raw_path) {
  if (raw_path.ends_with('/')) raw_path.remove_suffix(1);
  std::string path = utf8_with_replacement(*percent_decode(raw_path, BadEscape::keep));
  if (path.empty()) return "index.html";
  if (path.front() == '/') path.erase(0, 1);
  return path;
}

std::string asset_key(std::string_view text) {
  std::size_t prefix = windows_prefix_length(text);
  std::string key(text.substr(0, prefix));
  text.remove_prefix(prefix);
  while (!text.empty()) {
    std::size_t end = 0;
    while (end < text.size() && !is_separator(text[end])) ++end;
    std::string_view part = text.substr(0, end);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    text.remove_prefix(end < text.size() ? end + 1 : end);
  }
  if (key.empty()) key.push_back('/');
  return key;
}

}  // namespace orvane
