// The one percent decoder behind the asset paths (bad escapes kept) and the
// call bridge's command names (bad escapes refused).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/percent.hpp"

namespace orvane {
namespace {

using namespace std::string_view_literals;

TEST(PercentDecode, EscapesInBothModes) {
  struct Case {
    std::string_view in;
    std::string_view kept;                   // BadEscape::keep
    std::optional<std::string_view> strict;  // BadEscape::fail
  } cases[] = {
      {"", "", ""},
      {"plain", "plain", "plain"},
      {"a+b", "a+b", "a+b"},  // "+" is not a space in a path
      {"%41%42%4a%4B", "ABJK", "ABJK"},
      {"%00", "\0"sv, "\0"sv},
      {"%FF%fe", "\xFF\xFE", "\xFF\xFE"},  // bytes, not checked as UTF-8 here
      {"%2541", "%41", "%41"},             // decoded once
      {"%", "%", std::nullopt},
      {"a%", "a%", std::nullopt},
      {"%4", "%4", std::nullopt},
      {"%4g", "%4g", std::nullopt},
      {"%g1", "%g1", std::nullopt},
      {"%%41", "%A", std::nullopt},
      {"%41%", "A%", std::nullopt},
      {"% 41", "% 41", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_decode(c.in, BadEscape::keep), std::string(c.kept)) << c.in;
    EXPECT_EQ(percent_decode(c.in, BadEscape::fail), c.strict) << c.in;
  }
}

}  // namespace
}  // namespace orvane
