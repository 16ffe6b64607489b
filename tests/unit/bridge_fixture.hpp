// A call bridge over the application's empty permission set (or a given
// one), with a freshly drawn key, and the two channels' calls as a page
// would send them.
#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "shell/acl/authority.hpp"
#include "shell/bridge/call_bridge.hpp"
#include "shell/bridge/wire.hpp"
#include "shell/builder.hpp"
#include "shell/gtk/endpoints.hpp"

namespace bridge_test {

using namespace orvane;

inline BridgeEndpoints linux_endpoints() { return gtk::bridge_endpoints(); }

inline CallingWebview main_page(std::string url = "app://localhost/index.html") {
  return {"main", "main", std::move(url)};
}

struct Harness {
  explicit Harness(PermissionSet set = {})
      : authority(build_permission_catalogue(), std::move(set)),
        key(shell_builder_default().invocation_key),
        bridge(authority, key, linux_endpoints()) {}
  PermissionAuthority authority;
  std::string key;
  CallBridge bridge;
};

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

inline WebRequest call_request(std::string_view cmd, std::string_view key, std::vector<HttpHeader> extra = {},
                               std::string body = "{}") {
  WebRequest r;
  r.method = "POST";
  r.uri = "bridge://localhost/" + encode_component(cmd);
  r.headers = {{"Content-Type", "application/json"},
               {"Origin", "app://localhost"},
               {std::string(bridge::kKeyHeader), std::string(key)},
               {std::string(bridge::kCallbackHeader), "11"},
               {std::string(bridge::kErrorHeader), "12"}};
  r.headers.insert(r.headers.end(), extra.begin(), extra.end());
  r.body.assign(body.begin(), body.end());
  return r;
}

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
