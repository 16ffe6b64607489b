#include "shell/bridge/json_scan.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace orvane::bridge {
namespace {

// The readers below take the text from p (a token's first byte) to end
// and return where the token ends, or nullptr when the text there is not
// that token.

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* skip_space(const char* p, const char* end) {
  while (p != end && is_space(*p)) ++p;
  return p;
}

// Big values are mostly long runs of digits or of plain string bytes, which
// are passed over eight bytes at a time. Each mask below is non-zero in the
// bytes that end such a run; only its lowest such byte is exact (a borrow or
// carry runs upwards from it), and that is the one used.
constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
constexpr bool kWordsAtOnce = std::endian::native == std::endian::little;

std::uint64_t zero_bytes(std::uint64_t x) { return (x - kOnes) & ~x & kHighs; }

std::uint64_t non_digits(std::uint64_t x) {
  const std::uint64_t nibbles = 0xF0F0F0F0F0F0F0F0u, threes = kOnes * 0x30;
  return ((x & nibbles) ^ threes) | (((x + kOnes * 6) & nibbles) ^ threes);
}

// The bytes a string's fast loop stops at: its end, an escape, a control
// character, and every byte of a multi-byte UTF-8 sequence.
std::uint64_t string_stops(std::uint64_t x) {
  return zero_bytes(x ^ (kOnes * '"')) | zero_bytes(x ^ (kOnes * '\\')) | ((x - kOnes * 0x20) & ~x & kHighs) |
         (x & kHighs);
}

template <std::uint64_t (*Stops)(std::uint64_t)> const char* skip_words(const char* p, const char* end) {
  if constexpr (kWordsAtOnce) {
    while (end - p >= 8) {
      std::uint64_t x;
      std::memcpy(&x, p, 8);
      if (const std::uint64_t stops = Stops(x)) return p + std::countr_zero(stops) / 8;
      p += 8;
    }
  }
  return p;
}

const char* skip_digits(const char* p, const char* end) {
  p = skip_words<non_digits>(p, end);
  while (p != end && is_digit(*p)) ++p;
  return p;
}

// The same stops, a byte at a time.
constexpr std::array<bool, 256> kStringStop = [] {
  std::array<bool, 256> stop{};
  for (int c = 0; c < 256; ++c) stop[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
  return stop;
}();

// A well-formed UTF-8 sequence of two to four bytes (no overlong form, no
// surrogate, nothing past U+10FFFF), or 0.
std::size_t utf8_sequence(const char* p, const char* end) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(p[k]); };
  const unsigned char lead = byte(0);
  std::size_t size = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - p) < size || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < size; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  return size;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of "\uXXXX" at p, or -1.
long utf16_unit(const char* p, const char* end) {
  if (end - p < 6 || p[0] != '\\' || p[1] != 'u') return -1;
  long unit = 0;
  for (int k = 2; k < 6; ++k) {
    const int d = hex_digit(p[k]);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

// One escape from its backslash. A \u escape of a high surrogate must be
// followed by one of a low surrogate; a low one alone is refused.
const char* read_escape(const char* p, const char* end, std::string* out) {
  if (end - p < 2) return nullptr;
  constexpr std::string_view kLetters = "\"\\/bfnrt", kMeanings = "\"\\/\b\f\n\r\t";
  if (const auto k = kLetters.find(p[1]); k != std::string_view::npos) {
    if (out) *out += kMeanings[k];
    return p + 2;
  }
  const long unit = utf16_unit(p, end);
  if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return nullptr;
  p += 6;
  auto code = static_cast<std::uint32_t>(unit);
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    const long low = utf16_unit(p, end);
    if (low < 0xDC00 || low > 0xDFFF) return nullptr;
    p += 6;
    code = 0x10000 + ((code - 0xD800) << 10) + static_cast<std::uint32_t>(low - 0xDC00);
  }
  if (out) append_utf8(*out, code);
  return p;
}

// A string from its opening quote. With out, what it says is written there.
const char* read_string(const char* p, const char* end, std::string* out) {
  ++p;
  while (true) {
    const char* const run = p;
    p = skip_words<string_stops>(p, end);
    while (p != end && !kStringStop[static_cast<unsigned char>(*p)]) ++p;
    if (out) out->append(run, p);
    if (p == end) return nullptr;
    if (*p == '"') return p + 1;
    if (*p == '\\') {
      p = read_escape(p, end, out);
      if (!p) return nullptr;
      continue;
    }
    const std::size_t size = static_cast<unsigned char>(*p) < 0x20 ? 0 : utf8_sequence(p, end);
    if (size == 0) return nullptr;
    if (out) out->append(p, size);
    p += size;
  }
}

// The parser whose verdict this shares refuses a number whose value is too
// large for a double. Only numbers whose leading digit stands for 10^308
// are converted to find out; the rest are judged by their digit counts.
bool too_large_for_double(const char* start, const char* end, std::int64_t magnitude) {
  if (magnitude != 308) return magnitude > 308;
  double value = 0;
  return std::from_chars(start, end, value).ec == std::errc::result_out_of_range;
}

const char* read_number(const char* p, const char* end) {
  const char* const start = p;
  if (p != end && *p == '-') ++p;
  if (p == end || !is_digit(*p)) return nullptr;
  const char* const whole = p;
  p = *p == '0' ? p + 1 : skip_digits(p, end);
  const std::int64_t whole_digits = p - whole;
  // The common case: an integer that no double overflows on.
  if ((p == end || (*p != '.' && *p != 'e' && *p != 'E')) && whole_digits <= 308) return p;

  // The power of ten that the leading significant digit stands for, before
  // the exponent; none for a zero.
  bool zero = *whole == '0';
  std::int64_t magnitude = whole_digits - 1;
  if (p != end && *p == '.') {
    const char* const fraction = ++p;
    while (p != end && *p == '0') ++p;
    if (zero) magnitude = -(p - fraction) - 1;
    const char* const significant = p;
    p = skip_digits(p, end);
    if (p == fraction) return nullptr;
    zero = zero && p == significant;
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !is_digit(*p)) return nullptr;
    // Held short of overflow: beyond this any value is out of range
    // either way.
    constexpr std::int64_t kFar = 1'000'000'000'000'000;
    std::int64_t exponent = 0;
    for (; p != end && is_digit(*p); ++p)
      if (exponent < kFar) exponent = exponent * 10 + (*p - '0');
    magnitude += negative ? -exponent : exponent;
  }
  if (!zero && too_large_for_double(start, p, magnitude)) return nullptr;
  return p;
}

const char* read_word(const char* p, const char* end, std::string_view word) {
  if (static_cast<std::size_t>(end - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0) return nullptr;
  return p + word.size();
}

// The value grammar without recursion: the stack of open brackets is all
// that is kept, and no deeper than the limit.
class Scanner {
 public:
  Scanner(std::string_view text, std::size_t max_depth, const JsonMemberFn& on_member)
      : p_(text.data()), end_(text.data() + text.size()), max_depth_(max_depth), on_member_(on_member) {}

  JsonSyntax run() {
    Step step = Step::value_wanted;
    while (step != Step::fault && !(step == Step::value_ended && closers_.empty()))
      step = step == Step::value_wanted ? begin_value() : after_value();
    if (step == Step::fault) return verdict_;
    return skip_space(p_, end_) == end_ ? JsonSyntax::ok : JsonSyntax::not_json;
  }

 private:
  enum class Step { value_wanted, value_ended, fault };

  Step refuse(JsonSyntax why = JsonSyntax::not_json) {
    verdict_ = why;
    return Step::fault;
  }

  bool outermost_object() const { return closers_.size() == 1 && closers_.back() == '}'; }

  Step begin_value() {
    p_ = skip_space(p_, end_);
    if (p_ == end_) return refuse();
    if (outermost_object()) member_value_ = p_;
    switch (*p_) {
      case '{':
      case '[': return open();
      case '"': p_ = read_string(p_, end_, nullptr); break;
      case 't': p_ = read_word(p_, end_, "true"); break;
      case 'f': p_ = read_word(p_, end_, "false"); break;
      case 'n': p_ = read_word(p_, end_, "null"); break;
      default: p_ = read_number(p_, end_); break;
    }
    return p_ ? Step::value_ended : refuse();
  }

  Step open() {
    if (closers_.size() == max_depth_) return refuse(JsonSyntax::too_deep);
    const char closer = *p_ == '{' ? '}' : ']';
    closers_.push_back(closer);
    p_ = skip_space(p_ + 1, end_);
    if (p_ != end_ && *p_ == closer) return close();
    return closer == '}' ? member_name() : Step::value_wanted;
  }

  Step close() {
    ++p_;
    closers_.pop_back();
    return Step::value_ended;
  }

  // A member's name and its colon.
  Step member_name() {
    p_ = skip_space(p_, end_);
    if (p_ == end_ || *p_ != '"') return refuse();
    const char* const name = p_;
    p_ = read_string(p_, end_, nullptr);
    if (!p_) return refuse();
    if (outermost_object()) member_name_ = std::string_view(name, static_cast<std::size_t>(p_ - name));
    p_ = skip_space(p_, end_);
    if (p_ == end_ || *p_ != ':') return refuse();
    ++p_;
    return Step::value_wanted;
  }

  // After a value inside brackets: a comma and the next one, or the close.
  Step after_value() {
    if (outermost_object() && on_member_)
      on_member_(member_name_, std::string_view(member_value_, static_cast<std::size_t>(p_ - member_value_)));
    p_ = skip_space(p_, end_);
    if (p_ == end_) return refuse();
    const char closer = closers_.back();
    if (*p_ == closer) return close();
    if (*p_ != ',') return refuse();
    ++p_;
    return closer == '}' ? member_name() : Step::value_wanted;
  }

  const char* p_;
  const char* const end_;
  const std::size_t max_depth_;
  const JsonMemberFn& on_member_;
  std::string closers_;  // one per open bracket
  JsonSyntax verdict_ = JsonSyntax::ok;
  std::string_view member_name_;
  const char* member_value_ = nullptr;
};

}  // namespace

JsonSyntax scan_json(std::string_view text, std::size_t max_depth, const JsonMemberFn& on_member) {
  return Scanner(text, max_depth, on_member).run();
}

std::string decode_json_string(std::string_view raw) {
  std::string out;
  read_string(raw.data(), raw.data() + raw.size(), &out);
  return out;
}

void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace orvane::bridge
