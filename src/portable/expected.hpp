// std::expected where the standard library has it; a small stand-in for the
// one toolchain we use that lacks it (clang 14 with libstdc++ 12, which the
// fuzz build needs). Only the subset the code base uses is provided.
#pragma once

#if __has_include(<expected>)
#include <expected>
#endif

#if defined(__cpp_lib_expected)
namespace orvane {
template <class T, class E> using Expected = std::expected<T, E>;
template <class E> using Unexpected = std::unexpected<E>;
template <class E> constexpr auto unexpected(E e) { return std::unexpected<E>(std::move(e)); }
}  // namespace orvane
#else
#include <utility>
#include <variant>

namespace orvane {
template <class E> struct Unexpected { E value; };
template <class E> constexpr Unexpected<E> unexpected(E e) { return Unexpected<E>{std::move(e)}; }

template <class T, class E> class Expected {
 public:
  Expected() requires std::is_default_constructible_v<T> : v_(std::in_place_index<0>) {}
  Expected(T t) : v_(std::in_place_index<0>, std::move(t)) {}
  template <class G> Expected(Unexpected<G> u) : v_(std::in_place_index<1>, std::move(u.value)) {}
  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& operator*() { return std::get<0>(v_); }
  const T& operator*() const { return std::get<0>(v_); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  E& error() { return std::get<1>(v_); }
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

template <class E> class Expected<void, E> {
 public:
  Expected() = default;
  template <class G> Expected(Unexpected<G> u) : e_(std::move(u.value)), ok_(false) {}
  bool has_value() const { return ok_; }
  explicit operator bool() const { return ok_; }
  E& error() { return e_; }
  const E& error() const { return e_; }

 private:
  E e_{};
  bool ok_ = true;
};
}  // namespace orvane
#endif
