#include "shell/assets/serving.hpp"

#include "shell/assets/content_type.hpp"
#include "shell/assets/request_path.hpp"

namespace orvane {

Expected<AssetLookup, std::string> asset_lookup(const AssetTable& table, std::string_view raw_path) {
  const std::string path = normalise_request_path(raw_path);
  // Any path that names no file gets the page, so that the page's own
  // addresses (and a mistyped one) still open it.
  const std::string candidates[] = {path, path + ".html", path + "/index.html", "index.html"};
  for (const std::string& candidate : candidates) {
    std::string key = asset_key(candidate);
    std::optional<std::vector<std::uint8_t>> bytes = table.fetch(key);
    if (!bytes) continue;
    AssetLookup found;
    // A page is text: it is served as valid UTF-8. (With a content security
    // policy in the settings, this is where it would be applied to the page.)
    if (key.ends_with(".html")) {
      std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      if (!is_valid_utf8(raw)) {
        std::string text = utf8_with_replacement(raw);
        bytes->assign(text.begin(), text.end());
      }
    }
    found.content_type = choose_content_type(path, *bytes);
    found.bytes = std::move(*bytes);
    return found;
  }
  return unexpected("asset not found: " + path);
}

WebResponse asset_protocol_handler(const AssetTable& table, std::string_view origin, const WebRequest& request) {
  // Only the address matters: method, headers (ranges included) and body
  // do not change the answer, which is always the whole file.
  std::string_view uri = request.uri;
  uri = uri.substr(0, uri.find_first_of("?#"));
  std::string_view raw_path = uri.starts_with(origin) ? uri.substr(origin.size()) : std::string_view{};

  auto found = asset_lookup(table, raw_path);
  WebResponse response;
  if (found) {
    response.status = 200;
    response.reason = "OK";
    response.headers = {{"Access-Control-Allow-Origin", std::string(origin)}, {"content-type", found->content_type}};
    if (found->csp) response.headers.push_back({"Content-Security-Policy", *found->csp});
    response.body = std::move(found->bytes);
  } else {
    const std::string& text = found.error();
    response.status = 500;
    response.reason = "Internal Server Error";
    response.headers = {{"content-type", "text/plain"}, {"Access-Control-Allow-Origin", std::string(origin)}};
    response.body.assign(text.begin(), text.end());
  }
  return response;
}

WebResponse bad_request_response() { return WebResponse{400, "Bad Request", {}, {}}; }

}  // namespace orvane
