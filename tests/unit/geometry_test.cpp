/*
 * Checks how the shell turns a window's logical sizes into physical pixels. The scale comes from
 * DPI, halves round away from zero, and results are held within the int32_t range. It also checks
 * how the page address is built from a window's URL kind and the app origin. Each test starts from
 * its own copy of main_window(), so no state passes between tests.
 */
#include <gtest/gtest.h>

#include <limits>

#include "shell/geometry.hpp"

using namespace orvane;

namespace {
// A 1000x700 window with an 800x600 minimum; at 120 DPI (scale 1.25) the table below expects
// 1250x875 and 1000x750.
WindowSettings main_window() {
  WindowSettings w;
  w.width = 1000;
  w.height = 700;
  w.minWidth = 800;
  w.minHeight = 600;
  return w;
}
}  // namespace

// A missing DPI and a DPI of 0 both fall back to scale 1, so the logical sizes come through
// unchanged.
TEST(Geometry, ClientAndMinimumSizePerDpi) {
  struct Case {
    std::optional<std::uint32_t> dpi;
    PhysicalSize client, minimum;
  } cases[] = {
      {96, {1000, 700}, {800, 600}},     {120, {1250, 875}, {1000, 750}},         {144, {1500, 1050}, {1200, 900}},
      {192, {2000, 1400}, {1600, 1200}}, {std::nullopt, {1000, 700}, {800, 600}}, {0, {1000, 700}, {800, 600}},
  };
  for (const auto& c : cases) {
    const double scale = scale_factor_from_dpi(c.dpi);
    EXPECT_EQ(client_size_physical(main_window(), scale), c.client) << c.dpi.value_or(0);
    EXPECT_EQ(min_client_size_physical(main_window(), scale), c.minimum) << c.dpi.value_or(0);
  }
}

// 333 at 1.25 is 416.25 and rounds down to 416, while 333 at 1.5 is 499.5 and goes up to 500.
TEST(Geometry, HalvesRoundAwayFromZero) {
  EXPECT_EQ(to_physical(1.5, 1.0), 2);
  EXPECT_EQ(to_physical(2.5, 1.0), 3);
  EXPECT_EQ(to_physical(-2.5, 1.0), -3);
  EXPECT_EQ(to_physical(333, 1.25), 416);  // 416.25
  EXPECT_EQ(to_physical(333, 1.5), 500);   // 499.5
}

// Past the range of int32_t (a size at a scale no window is made for) the
// pixels are held at its ends; a cast there would be undefined.
TEST(Geometry, PixelsBeyondTheRangeAreHeldAtItsEnds) {
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max(),
                         least = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(to_physical(1e12, 1.0), most);
  EXPECT_EQ(to_physical(-1e12, 1.0), least);
  EXPECT_EQ(to_physical(429496729, 100.0), most);  // the largest size the build takes, at 9,600 DPI
  EXPECT_EQ(to_physical(2147483647, 1.0), most);
  // A NaN product gives 0 rather than either end of the range.
  EXPECT_EQ(to_physical(std::numeric_limits<double>::quiet_NaN(), 1.0), 0);
}

// Width 500 is first raised to minWidth 800 and height 700 cut to maxHeight 650; at 1.5 that gives
// 1200x975. Default settings yield no minimum at all.
TEST(Geometry, SizeIsBroughtWithinLimitsBeforeScaling) {
  WindowSettings w = main_window();
  w.width = 500;
  w.maxHeight = 650;
  EXPECT_EQ(client_size_physical(w, 1.5), (PhysicalSize{1200, 975}));
  WindowSettings free;
  EXPECT_FALSE(min_client_size_physical(free, 1.0));
}

// index.html maps to the origin's root and any other app file is appended after a slash; an
// external URL ignores the origin.
TEST(Geometry, PageAddress) {
  EXPECT_EQ(page_address({WindowUrl::Kind::app, "index.html"}, "http://app.localhost"), "http://app.localhost/");
  EXPECT_EQ(page_address({WindowUrl::Kind::app, "other.html"}, "app://localhost"), "app://localhost/other.html");
  EXPECT_EQ(page_address({WindowUrl::Kind::external, "https://example.org/"}, "app://localhost"),
            "https://example.org/");
}
