// What the build-time generators share: reading their input files, writing
// C++ literals, failing with a message that names the file, and putting
// their output in place only once it is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "portable/expected.hpp"

namespace orvane::gen {

// Ends a generator's run; the text says which file is wrong and how.
struct Error {
  std::string text;
};

// "<file>: <key>: <what>", the key being "(top level)" when it is empty.
[[noreturn]] void fail(std::string_view file, std::string_view key, std::string_view what);

// A file's bytes, or why they could not all be read.
enum class FileReadError { cannot_open, cannot_read };

orvane::Expected<std::vector<std::uint8_t>, FileReadError> read_file(const std::filesystem::path& path);

// A C++ string literal of the bytes, escaping all but printable ASCII.
std::string string_literal(std::string_view s);
// A double literal that reads back as the same value.
std::string double_literal(double v);
// The values of a byte array's initialiser, each followed by a comma:
// `per_line` to a line, every line starting with `line_start`, every value
// after `before_each`.
void write_byte_values(std::ostream& out, std::span<const std::uint8_t> bytes, std::size_t per_line,
                       std::string_view line_start, std::string_view before_each);

// Writes beside the target and renames over it, so that a failed or
// interrupted run leaves no half-written source for the next build to pick up.
void write_atomically(const std::filesystem::path& path, std::string_view text);

// A generator's main: two arguments (input, output), else the usage line and
// status 2; an Error thrown by `generate` goes to standard error after
// `error_prefix` and ends the run with status 1.
int run_generator(
    int argc, char** argv, std::string_view usage, std::string_view error_prefix,
    const std::function<void(const std::filesystem::path& in, const std::filesystem::path& out)>& generate);

}  // namespace orvane::gen
