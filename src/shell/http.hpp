// The shell's view of one web-view request and its answer, the same on
// every backend (custom scheme on Linux, request interception on Windows).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct HttpHeader {
  std::string name;
  std::string value;
  bool operator==(const HttpHeader&) const = default;
};

struct WebRequest {
  std::string method = "GET";
  std::string uri;  // the whole address as the web view sent it
  std::vector<HttpHeader> headers;
  std::vector<std::uint8_t> body;
};

struct WebResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<HttpHeader> headers;
  std::vector<std::uint8_t> body;

  // The first header of that name, as find_header.
  std::optional<std::string_view> header(std::string_view name) const;
};

// ASCII case-insensitive comparison, for header names.
bool equals_ignore_case(std::string_view a, std::string_view b);

// The first header of that name, compared without regard to ASCII case.
std::optional<std::string_view> find_header(const std::vector<HttpHeader>& headers, std::string_view name);

}  // namespace orvane
