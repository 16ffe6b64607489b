// std::source_location, or a stand-in built on the compiler builtins where
// the standard library's needs a builtin the compiler lacks (clang 14 with
// libstdc++ 12, the fuzz build).
#pragma once

#if __has_include(<source_location>)
#include <source_location>
#endif

namespace orvane {
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                          unsigned column = __builtin_COLUMN()) noexcept {
    SourceLocation s;
    s.file_ = file;
    s.line_ = line;
    s.column_ = column;
    return s;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }
  constexpr unsigned column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  unsigned line_ = 0;
  unsigned column_ = 0;
};
#endif
}  // namespace orvane
