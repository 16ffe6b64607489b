// The few operating-system services the shell's own code needs: standard
// error, process exit, random bytes. POSIX and Win32 implementations live in
// posix.cpp and win32.cpp.
#pragma once
#include <chrono>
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

// Writes the text to standard error without ever waiting for it: what
// standard error cannot take at once (a pipe that nobody reads is full) is
// dropped, and so is the text without a standard error (a windowed process
// started without redirection). The descriptor's own flags, which the
// process shares with its parent and children, are left as they are. (On
// Windows a full pipe still makes the write wait: win32.cpp says why.)
void write_stderr(std::string_view text);

// The same for a message that ends the process at start-up: it waits up to
// `patience` in all for standard error to take the text, then drops the rest.
void write_stderr_waiting(std::string_view text, std::chrono::milliseconds patience);

// How long a start-up failure's message waits for room.
inline constexpr std::chrono::milliseconds kStartupMessagePatience{500};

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
