#include "shell/run.hpp"

namespace orvane {

std::string ShellError::debug() const { return "ShellError { message: \"" + message + "\" }"; }

}  // namespace orvane
