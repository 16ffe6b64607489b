/*
 * Parses text of the form MAJOR.MINOR.PATCH, optionally followed by -PRE and +BUILD, into a
 * Version, or into a SemverError that names the first fault and where it is. parse_semver cuts off
 * build metadata at the first '+', then pre-release at the first '-' of what remains, and hands
 * the three core numbers to parse_number. Each offset passed down counts from the start of the
 * whole text, so every message points into the original.
 */
#include "portable/semver.hpp"

#include <limits>

namespace orvane {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'; }

SemverError fail(std::string what, std::size_t pos) {
  return SemverError{what + " at position " + std::to_string(pos)};
}

// A numeric core part: digits only, no leading zero, fits in 64 bits.
Expected<std::uint64_t, SemverError> parse_number(std::string_view s, std::size_t at, const char* name) {
  if (s.empty()) return unexpected(fail(std::string("empty ") + name + " version", at));
  // A lone "0" is accepted; "01" is rejected at the part's first character.
  if (s.size() > 1 && s[0] == '0') return unexpected(fail(std::string("leading zero in ") + name + " version", at));
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (!is_digit(s[i])) return unexpected(fail(std::string("unexpected character in ") + name + " version", at + i));
    const std::uint64_t d = static_cast<std::uint64_t>(s[i] - '0');
    // Checks v*10+d <= max without overflowing: with v = 1844674407370955161, d = 5 passes and
    // gives exactly 2^64-1, while d = 6 gives (max-6)/10 = 1844674407370955160 < v and is refused.
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
      return unexpected(fail(std::string(name) + " version does not fit in 64 bits", at));
    v = v * 10 + d;
  }
  return v;
}

// Dot-separated identifiers; pre-release numeric identifiers may not have a
// leading zero, build metadata identifiers may.
Expected<std::string, SemverError> parse_idents(std::string_view s, std::size_t at, bool pre) {
  const char* name = pre ? "pre-release" : "build metadata";
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    // With no further dot the rest is taken whole; "a..b", a trailing '.' or nothing after the
    // separator all give an empty identifier.
    std::string_view id = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    if (id.empty()) return unexpected(fail(std::string("empty ") + name + " identifier", at + start));
    bool numeric = true;
    for (std::size_t i = 0; i < id.size(); ++i) {
      if (!is_ident_char(id[i]))
        return unexpected(fail(std::string("unexpected character in ") + name, at + start + i));
      numeric = numeric && is_digit(id[i]);
    }
    // "0" and "0a" pass here, "01" does not; build metadata accepts "001".
    if (pre && numeric && id.size() > 1 && id[0] == '0')
      return unexpected(fail("leading zero in numeric pre-release identifier", at + start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // The identifiers are kept as one string, dots included, exactly as written.
  return std::string(s);
}

}  // namespace

Expected<Version, SemverError> parse_semver(std::string_view text) {
  if (text.empty()) return unexpected(SemverError{"empty version text"});
  Version v;
  // Build is parsed before pre-release and core, so its fault is reported first even when an
  // earlier part of the text is also wrong.
  std::size_t plus = text.find('+');
  std::string_view head = text.substr(0, plus);
  if (plus != std::string_view::npos) {
    auto b = parse_idents(text.substr(plus + 1), plus + 1, false);
    if (!b) return unexpected(b.error());
    v.build = std::move(*b);
  }
  std::size_t dash = head.find('-');
  std::string_view core = head.substr(0, dash);
  if (dash != std::string_view::npos) {
    auto p = parse_idents(head.substr(dash + 1), dash + 1, true);
    if (!p) return unexpected(p.error());
    v.pre = std::move(*p);
  }
  std::size_t d1 = core.find('.');
  // The position is the end of the core: for "1" it is 1, for "1.2" it is 3.
  if (d1 == std::string_view::npos) return unexpected(fail("expected '.' after major version", core.size()));
  std::size_t d2 = core.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return unexpected(fail("expected '.' after minor version", core.size()));
  const char* names[] = {"major", "minor", "patch"};
  std::string_view parts[] = {core.substr(0, d1), core.substr(d1 + 1, d2 - d1 - 1), core.substr(d2 + 1)};
  std::size_t starts[] = {0, d1 + 1, d2 + 1};
  std::uint64_t* out[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto n = parse_number(parts[i], starts[i], names[i]);
    if (!n) return unexpected(n.error());
    *out[i] = *n;
  }
  return v;
}

}  // namespace orvane
