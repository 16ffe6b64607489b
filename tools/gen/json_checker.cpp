/*
 * Implements `Config`'s typed reads and `read_json`. Each check calls `fail`, which is
 * [[noreturn]] and throws `Error` with the file, the key and the reason, so a check that returns
 * always has a value of the right type. `walk` looks each name up in a `Keys` map, and `only`
 * builds a handler that accepts a single JSON value. `read_json` parses with a `KeyTrail` callback
 * so that an error raised after the syntax is accepted can still name a key.
 */
#include "json_checker.hpp"

#include <cmath>
#include <fstream>
#include <functional>

#include "gen_common.hpp"

namespace orvane::gen {

void Config::fail(const std::string& key, const std::string& what) const { orvane::gen::fail(file_, key, what); }

std::string Config::need_string(const json& v, const std::string& key) const {
  if (!v.is_string()) fail(key, "expected a text");
  return v.get<std::string>();
}

bool Config::need_bool(const json& v, const std::string& key) const {
  if (!v.is_boolean()) fail(key, "expected true or false");
  return v.get<bool>();
}

double Config::need_number(const json& v, const std::string& key) const {
  if (!v.is_number()) fail(key, "expected a number");
  // get<double> also converts integers, so 3 reads as 3.0.
  double d = v.get<double>();
  if (!std::isfinite(d)) fail(key, "expected a finite number");
  return d;
}

std::string Config::need_non_empty_string(const json& v, const std::string& key) const {
  std::string s = need_string(v, key);
  if (s.empty()) fail(key, "expected a non-empty text");
  return s;
}

std::vector<std::string> Config::need_strings(const json& v, const std::string& key) const {
  if (!v.is_array()) fail(key, "expected a list of texts");
  std::vector<std::string> out;
  // Each element's key carries its index: a bad second element of "bundle.icon" fails as
  // "bundle.icon[1]".
  for (std::size_t i = 0; i < v.size(); ++i) out.push_back(need_string(v[i], key + "[" + std::to_string(i) + "]"));
  return out;
}

std::string Config::pick(const json& v, const std::string& key,
                         const std::map<std::string, std::string>& choices) const {
  std::string s = need_string(v, key);
  auto it = choices.find(s);
  if (it == choices.end()) {
    std::string list;
    // The names are listed in map order, so the choices "light" and "dark" appear as "dark",
    // "light".
    for (auto& [k, _] : choices) list += (list.empty() ? "" : ", ") + ("\"" + k + "\"");
    fail(key, "expected one of " + list);
  }
  return it->second;
}

void Config::walk(const json& obj, const std::string& where, const Keys& keys) const {
  each_key(obj, where, [&](const std::string& name, const json& v, const std::string& key) {
    auto h = keys.find(name);
    if (h == keys.end()) fail(key, "unknown key");
    h->second(v, key);
  });
}

Config::Handler Config::only(json accepted) const {
  // The handler captures `this`, so the `Config` must outlive it. The test is JSON equality, so
  // only(json(false)) refuses true and null alike.
  return [this, accepted = std::move(accepted)](const json& v, const std::string& k) {
    if (v != accepted) fail(k, kUnsupported);
  };
}

namespace {

// Where the parser is, as the key that messages name ("app.windows[0].width"):
// one place per open object or list, the key or the index being read in it.
class KeyTrail {
 public:
  // Always returns true, so nothing is dropped from the parse; the trail only records position.
  // For {"app":{"windows":[{"width":1e999}]}}, by the time the number is reached the places are
  // app, windows, list index 0 and width, and key() gives "app.windows[0].width".
  bool operator()(int, json::parse_event_t event, json& parsed) {
    using Event = json::parse_event_t;
    switch (event) {
      case Event::object_start: places_.push_back(Place{false, {}, 0}); break;
      case Event::array_start: places_.push_back(Place{true, {}, 0}); break;
      // At a key event, `parsed` holds the key's text, which replaces the previous name of the
      // innermost object.
      case Event::key: places_.back().key = parsed.get<std::string>(); break;
      case Event::object_end:
      case Event::array_end:
        places_.pop_back();
        next();  // the object or list was a value of the place around it
        break;
      case Event::value: next(); break;
    }
    return true;
  }

  std::string key() const {
    std::string out;
    for (const Place& p : places_)
      out += p.list ? "[" + std::to_string(p.index) + "]" : (out.empty() ? "" : ".") + p.key;
    return out;
  }

 private:
  struct Place {
    bool list;
    std::string key;
    std::size_t index = 0;
  };
  void next() {
    // Only a list advances; in an object, the next key event replaces the name instead.
    if (!places_.empty() && places_.back().list) ++places_.back().index;
  }
  std::vector<Place> places_;
};

}  // namespace

json read_json(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw Error{p.string() + ": cannot be read"};
  KeyTrail trail;
  try {
    // std::ref hands the parser this trail rather than a copy, so trail.key() in the handler below
    // sees the position the parse reached.
    return json::parse(in, std::ref(trail));
  } catch (const json::parse_error& e) {
    throw Error{p.string() + ": not valid JSON: " + e.what()};
  } catch (const json::out_of_range&) {
    // The parser's one refusal of valid JSON: a number beyond a double.
    fail(p.string(), trail.key(), "a number too large to read");
  }
}

}  // namespace orvane::gen
