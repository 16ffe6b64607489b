// Semantic Versioning 2.0.0: parse "MAJOR.MINOR.PATCH[-PRE][+BUILD]".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "portable/expected.hpp"

namespace orvane {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // pre-release identifiers, dot-separated, empty when none
  std::string build;  // build metadata, dot-separated, empty when none
  bool operator==(const Version&) const = default;
};

struct SemverError {
  std::string message;  // says what is wrong and where
};

Expected<Version, SemverError> parse_semver(std::string_view text);

}  // namespace orvane
