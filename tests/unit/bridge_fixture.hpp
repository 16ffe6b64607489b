// A call bridge over the application's empty permission set (or a given
// one), with a freshly drawn key and one backend's endpoints, and the two
// channels' calls as a page would send them. The bridge's tests run over
// every backend's endpoints.
#pragma once
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/acl/authority.hpp"
#include "shell/bridge/call_bridge.hpp"
#include "shell/bridge/wire.hpp"
#include "shell/bridge/endpoints.hpp"
#include "shell/builder.hpp"

namespace bridge_test {

using namespace orvane;

struct EndpointSet {
  const char* backend;
  BridgeEndpoints endpoints;
};

inline void PrintTo(const EndpointSet& set, std::ostream* os) { *os << set.backend; }

inline std::vector<EndpointSet> endpoint_sets() {
  return {{"gtk", gtk::bridge_endpoints()}, {"win32", win32::bridge_endpoints()}};
}

// A suite whose tests run once for each backend's endpoints.
class OverEndpoints : public testing::TestWithParam<EndpointSet> {
 protected:
  const BridgeEndpoints& endpoints() const { return GetParam().endpoints; }
};

#define ORVANE_OVER_ENDPOINTS(Suite)                                                 \
  INSTANTIATE_TEST_SUITE_P(, Suite, testing::ValuesIn(bridge_test::endpoint_sets()), \
                           [](const testing::TestParamInfo<bridge_test::EndpointSet>& i) { return i.param.backend; })

// As encodeURIComponent writes it.
inline std::string encode_component(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

struct Harness {
  explicit Harness(BridgeEndpoints e, PermissionSet set = {})
      : endpoints(std::move(e)),
        authority(build_permission_catalogue(), std::move(set)),
        key(shell_builder_default().invocation_key),
        bridge(authority, key, endpoints) {}

  // The page of the window "main", on the local origin.
  CallingWebview page() const { return {"main", "main", endpoints.local_origin + "/index.html"}; }

  // A call on the request channel as the page script sends it.
  WebRequest request(std::string_view cmd, std::string_view sent_key, std::vector<HttpHeader> extra = {},
                     std::string body = "{}") const {
    WebRequest r;
    r.method = "POST";
    r.uri = endpoints.call_origin + "/" + encode_component(cmd);
    r.headers = {{"Content-Type", "application/json"},
                 {"Origin", endpoints.local_origin},
                 {std::string(bridge::kKeyHeader), std::string(sent_key)},
                 {std::string(bridge::kCallbackHeader), "11"},
                 {std::string(bridge::kErrorHeader), "12"}};
    r.headers.insert(r.headers.end(), extra.begin(), extra.end());
    r.body.assign(body.begin(), body.end());
    return r;
  }

  BridgeEndpoints endpoints;
  PermissionAuthority authority;
  std::string key;
  CallBridge bridge;
};

inline nlohmann::json message_json(std::string_view cmd, std::string_view key, std::vector<HttpHeader> extra = {}) {
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& h : extra) headers[h.name] = h.value;
  return {{"cmd", cmd},
          {"callback", 11},
          {"error", 12},
          {"payload", nlohmann::json::object()},
          {"options", {{"headers", headers}}},
          {"key", key}};
}

inline std::string call_message(std::string_view cmd, std::string_view key, std::vector<HttpHeader> extra = {}) {
  return message_json(cmd, key, std::move(extra)).dump();
}

inline std::string body_text(const WebResponse& r) { return {r.body.begin(), r.body.end()}; }

}  // namespace bridge_test
