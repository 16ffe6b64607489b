// Each backend's endpoints as the pages and the shell use them: the origins
// go into the cross-origin header and the page address as they stand, and
// on Windows the request filters decide which requests reach the shell.
#include <gtest/gtest.h>

#include "bridge_fixture.hpp"

using namespace orvane;
using namespace bridge_test;

class BackendEndpoints : public OverEndpoints {};
ORVANE_OVER_ENDPOINTS(BackendEndpoints);

// "scheme://host": no path, not even a trailing "/".
TEST_P(BackendEndpoints, OriginsAreASchemeAndAHostEach) {
  for (const std::string& origin : {endpoints().local_origin, endpoints().call_origin}) {
    const auto scheme_end = origin.find("://");
    ASSERT_NE(scheme_end, std::string::npos) << origin;
    EXPECT_GT(scheme_end, 0u) << origin;
    const std::string host = origin.substr(scheme_end + 3);
    EXPECT_FALSE(host.empty()) << origin;
    EXPECT_EQ(host.find_first_of("/?#"), std::string::npos) << origin;
  }
  EXPECT_NE(endpoints().local_origin, endpoints().call_origin);
}

// A filter is a prefix followed by the wildcard: it takes every address on
// its own origin and none on the other.
TEST(BackendEndpointsWin32, EachFilterCoversItsOwnOriginOnly) {
  const auto covers = [](std::string_view filter, const std::string& uri) {
    EXPECT_TRUE(filter.ends_with("*")) << filter;
    return uri.starts_with(filter.substr(0, filter.size() - 1));
  };
  const std::string app = win32::kAssetOrigin, call = win32::kCallOrigin;
  for (const std::string& path : {"/", "/app.js", "/styles.css?v=2#top"}) {
    EXPECT_TRUE(covers(win32::kAssetFilter, app + path)) << path;
    EXPECT_TRUE(covers(win32::kCallFilter, call + path)) << path;
    EXPECT_FALSE(covers(win32::kAssetFilter, call + path)) << path;
    EXPECT_FALSE(covers(win32::kCallFilter, app + path)) << path;
  }
}
