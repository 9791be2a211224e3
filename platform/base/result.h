#pragma once

// A small result type for fallible operations at library boundaries: either a value or an error.
// It stands in for std::expected, which the fuzz toolchain (clang 14 with libstdc++ 12) lacks.
// Reading the value of an error result (or the error of a value) is a broken invariant and panics.

#include <type_traits>
#include <utility>
#include <variant>

#include "platform/base/panic.h"

namespace base {

template <class E>
struct Unexpected {
  E error;
};

// Wraps an error so that it converts into any Result with a compatible error type.
template <class E>
[[nodiscard]] Unexpected<std::decay_t<E>> unexpected(E&& error) {
  return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(const T& value) : data_(std::in_place_index<0>, value) {}
  Result(T&& value) : data_(std::in_place_index<0>, std::move(value)) {}
  template <class U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Result> &&
           !std::is_same_v<std::decay_t<U>, T>) Result(U&& value)
      : data_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class G>
  Result(Unexpected<G> error) : data_(std::in_place_index<1>, std::move(error.error)) {}

  bool has_value() const { return data_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & {
    check_value();
    return std::get<0>(data_);
  }
  const T& value() const& {
    check_value();
    return std::get<0>(data_);
  }
  T&& value() && {
    check_value();
    return std::get<0>(std::move(data_));
  }
  E& error() & {
    check_error();
    return std::get<1>(data_);
  }
  const E& error() const& {
    check_error();
    return std::get<1>(data_);
  }
  E&& error() && {
    check_error();
    return std::get<1>(std::move(data_));
  }

  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  template <class U>
  T value_or(U&& fallback) const& {
    return has_value() ? std::get<0>(data_) : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  void check_value() const {
    if (!has_value()) panic("called value() on an error result");
  }
  void check_error() const {
    if (has_value()) panic("called error() on a value result");
  }

  std::variant<T, E> data_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  template <class G>
  Result(Unexpected<G> error) : error_(std::move(error.error)), failed_(true) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }

  void value() const {
    if (failed_) panic("called value() on an error result");
  }
  const E& error() const& {
    if (!failed_) panic("called error() on a value result");
    return error_;
  }
  E&& error() && {
    if (!failed_) panic("called error() on a value result");
    return std::move(error_);
  }

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace base
