/*
 * Shared helpers for the generators. `fail` and the `Error` it throws carry the message up to
 * `run_generator`, which prints it and returns status 1. `read_file` reports an open failure and a
 * read failure separately. The two literal writers turn values into C++ source text, and
 * `write_atomically` puts finished output in place by renaming a sibling ".tmp" file.
 */
#include "gen_common.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace orvane::gen {

void fail(std::string_view file, std::string_view key, std::string_view what) {
  std::string text(file);
  text += ": ";
  text += key.empty() ? std::string_view("(top level)") : key;
  text += ": ";
  text += what;
  throw Error{std::move(text)};
}

orvane::Expected<std::vector<std::uint8_t>, FileReadError> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return orvane::unexpected(FileReadError::cannot_open);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching end of file is the normal way for the copy above to stop, so only badbit counts as a
  // read failure.
  if (in.bad()) return orvane::unexpected(FileReadError::cannot_read);
  return bytes;
}

std::string string_literal(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {  // '?' left out: no trigraph surprises
      out += static_cast<char>(c);
    } else {
      char buf[8];
      // Every other byte becomes a three-digit octal escape, so byte 10 becomes \012. Octal
      // escapes stop after three digits, so a digit that follows in the text cannot join the
      // escape.
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    }
  }
  return out + "\"";
}

std::string double_literal(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::string s = buf;
  // "%.17g" prints enough digits for the text to read back as the same double. An integral value
  // such as 3 prints as "3" and becomes "3.0", so the literal has type double rather than int.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

void write_byte_values(std::ostream& out, std::span<const std::uint8_t> bytes, std::size_t per_line,
                       std::string_view line_start, std::string_view before_each) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A line starts before each index that is a multiple of `per_line`, including index 0. With
    // 20, that is before values 0, 20, 40 and so on.
    if (i % per_line == 0) out << line_start;
    out << before_each << static_cast<unsigned>(bytes[i]) << ',';
  }
}

void write_atomically(const fs::path& path, std::string_view text) {
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // close() flushes the buffer, so checking the stream after it also catches write errors that
    // show up only on the flush.
    if (!out) throw Error{tmp.string() + ": cannot write the file"};
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  // On a failed rename the ".tmp" file stays where it is and the target is left untouched.
  if (ec) throw Error{path.string() + ": " + ec.message()};
}

int run_generator(int argc, char** argv, std::string_view usage, std::string_view error_prefix,
                  const std::function<void(const fs::path& in, const fs::path& out)>& generate) {
  if (argc != 3) {
    std::cerr << "usage: " << usage << "\n";
    return 2;
  }
  try {
    // Only `Error` is caught here; an exception of any other type leaves `main` uncaught.
    generate(argv[1], argv[2]);
  } catch (const Error& e) {
    std::cerr << error_prefix << e.text << '\n';
    return 1;
  }
  return 0;
}

}  // namespace orvane::gen
