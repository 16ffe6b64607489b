// The few operating-system services the shell's own code needs: standard
// error, process exit, random bytes. POSIX and Win32 implementations live in
// posix.cpp and win32.cpp.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

struct OsError {
  int code = 0;
  std::string description;
  // "OsError { code: 11, description: \"Resource temporarily unavailable\" }"
  std::string debug() const;
};

// Opens the null device on each of the standard descriptors (input, output,
// error) that the process was started without. Until that is done, the first
// file or socket that anything opens takes the lowest free descriptor, and
// text meant for standard error would go into it. False when the null device
// cannot be opened.
bool open_missing_standard_streams();

// Writes the text to standard error. Without a standard error (a windowed
// process started without redirection) the text is dropped silently.
void write_stderr(std::string_view text);

// Ends the process with the status at once, without unwinding or running
// static destructors.
[[noreturn]] void exit_process(int status);

// Fills the span from the operating system's random source. There is no
// sensible way on without it, so a failure ends the process with a message.
void random_bytes(std::span<std::uint8_t> out);

// The calling thread's error as an OsError (errno, or GetLastError on Windows).
OsError last_os_error();
OsError os_error_from_code(int code);

}  // namespace orvane
