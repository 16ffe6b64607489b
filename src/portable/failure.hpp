// A thread's failure: an exception that carries the message and the source
// position of the step that failed. It is caught at the edge of the thread,
// which writes the failure report to standard error.
#pragma once
#include <exception>
#include "portable/source_location.hpp"
#include <string>
#include <string_view>

#include "portable/expected.hpp"

namespace orvane {

class ThreadFailure : public std::exception {
 public:
  ThreadFailure(std::string message, SourceLocation where = SourceLocation::current())
      : message_(std::move(message)), where_(where) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const SourceLocation& where() const { return where_; }

 private:
  std::string message_;
  SourceLocation where_;
};

// "thread 'NAME' failed at FILE:LINE:COL:\nMESSAGE\nnote: ...\n"
std::string failure_report(std::string_view thread_name, std::string_view message, const SourceLocation& where);

// The report for whatever the exception pointer holds (a ThreadFailure with
// its position, any other exception with its what(), or an unknown value).
std::string failure_report(std::string_view thread_name, std::exception_ptr failure);

// Takes the value of a result, or fails the calling thread with the standard
// message for an error where a value was expected, ": " and the error text.
template <class T, class E, class Render>
T expect_value(Expected<T, E>&& r, Render render, SourceLocation where = SourceLocation::current()) {
  if (!r) throw ThreadFailure("expected a value but the result held an error: " + render(r.error()), where);
  return std::move(*r);
}

}  // namespace orvane
