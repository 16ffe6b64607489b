/*
 * Formats the report a failed thread writes to standard error: the positioned form gives the file,
 * line and column of the failing step, and the other overload picks a form by the stored
 * exception's type.
 */
#include "portable/failure.hpp"

namespace orvane {

std::string failure_report(std::string_view thread_name, std::string_view message, const SourceLocation& where) {
  std::string out = "thread '";
  out += thread_name;
  out += "' failed at ";
  out += where.file_name();
  out += ':';
  out += std::to_string(where.line());
  out += ':';
  out += std::to_string(where.column());
  out += ":\n";
  out += message;
  out += "\nnote: to see where it came from, run the program under gdb with 'catch throw'\n";
  return out;
}

std::string failure_report(std::string_view thread_name, std::exception_ptr failure) {
  // Rethrowing is how an exception_ptr is inspected; ThreadFailure is caught before
  // std::exception, its base.
  try {
    std::rethrow_exception(failure);
  } catch (const ThreadFailure& f) {
    return failure_report(thread_name, f.what(), f.where());
  } catch (const std::exception& e) {
    return "thread '" + std::string(thread_name) + "' failed:\n" + e.what() + "\n";
  } catch (...) {
    return "thread '" + std::string(thread_name) + "' failed with an unknown exception\n";
  }
}

}  // namespace orvane
