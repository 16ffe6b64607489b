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
  const std::string app = Win32Endpoints::asset_origin, call = Win32Endpoints::call_origin;
  for (const std::string_view path : {"/", "/app.js", "/styles.css?v=2#top"}) {
    EXPECT_TRUE(covers(Win32Endpoints::asset_filter, app + std::string(path))) << path;
    EXPECT_TRUE(covers(Win32Endpoints::call_filter, call + std::string(path))) << path;
    EXPECT_FALSE(covers(Win32Endpoints::asset_filter, call + std::string(path))) << path;
    EXPECT_FALSE(covers(Win32Endpoints::call_filter, app + std::string(path))) << path;
  }
}
