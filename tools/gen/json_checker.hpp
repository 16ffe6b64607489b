// One configuration file, as messages name it, and the checks that read its
// values. Every failure names the file and the key, so that a build stopped
// by the configuration says where to look.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvane::gen {

using nlohmann::json;

// What a setting that the shell does not carry out says at any value but
// the one this application gives it: the build must not promise what the
// running program would silently ignore.
inline constexpr const char* kUnsupported = "the shell does not support this setting";

class Config {
 public:
  using Handler = std::function<void(const json&, const std::string&)>;
  using Keys = std::map<std::string, Handler>;

  explicit Config(std::string file) : file_(std::move(file)) {}

  [[noreturn]] void fail(const std::string& key, const std::string& what) const;

  std::string need_string(const json& v, const std::string& key) const;
  bool need_bool(const json& v, const std::string& key) const;
  double need_number(const json& v, const std::string& key) const;  // finite
  std::string need_non_empty_string(const json& v, const std::string& key) const;
  std::vector<std::string> need_strings(const json& v, const std::string& key) const;
  // The value that `choices` gives the text; any other text fails, listing them.
  std::string pick(const json& v, const std::string& key, const std::map<std::string, std::string>& choices) const;

  // Calls visit(name, value, key) for each key of an object, `key` being the
  // dotted path that messages name.
  template <class Visit> void each_key(const json& obj, const std::string& where, Visit visit) const {
    if (!obj.is_object()) fail(where, "expected an object");
    for (auto it = obj.begin(); it != obj.end(); ++it)
      visit(it.key(), it.value(), where.empty() ? it.key() : where + "." + it.key());
  }

  // Reads an object, calling the handler for each known key and failing on
  // any other.
  void walk(const json& obj, const std::string& where, const Keys& keys) const;

  // A setting accepted only at this value, and then left at the record's
  // default.
  Handler only(json accepted) const;

 private:
  std::string file_;
};

// The parsed file; one that cannot be read or is not JSON fails with its path.
json read_json(const std::filesystem::path& p);

}  // namespace orvane::gen
