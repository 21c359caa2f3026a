#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace emuload {

/// Why an operation failed: a reason for the user, and the system's error
/// number where one caused it (0 otherwise), so a caller can tell a break
/// (EINTR) from a refusal; and, where the failure has one, a further line of
/// advice for the user: what else would serve.
struct Failure {
  std::string Reason;
  int ErrorNumber = 0;
  std::string Advice = {};
};

/// A value or the failure that kept it from being made: the one way that
/// operations report failures their caller recovers from. Failures that end
/// the run unwind as `platform::ProgramEnd` instead. A failure is a
/// `Failure` unless an operation has more to say (an image file's refusal
/// names its line, say).
template <typename T = std::monostate, typename E = Failure>
class [[nodiscard]] Result {
 public:
  Result() requires std::is_same_v<T, std::monostate> : content_(std::monostate{}) {}
  Result(T value) : content_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(E failure) : content_(std::move(failure)) {}  // NOLINT(google-explicit-constructor)
  /// Takes a result of a type that converts to T (a derived pointer, say).
  template <typename U>
  requires(!std::is_same_v<U, T> && std::is_convertible_v<U&&, T>)
      Result(Result<U, E>&& other)  // NOLINT(google-explicit-constructor)
      : content_(other.Ok() ? std::variant<T, E>(T(std::move(other.Value()))) : std::variant<T, E>(other.Error())) {}

  [[nodiscard]] bool Ok() const { return std::holds_alternative<T>(content_); }
  explicit operator bool() const { return Ok(); }

  [[nodiscard]] T& Value() { return std::get<T>(content_); }
  [[nodiscard]] const T& Value() const { return std::get<T>(content_); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }
  T& operator*() { return Value(); }
  const T& operator*() const { return Value(); }

  [[nodiscard]] const E& Error() const { return std::get<E>(content_); }

 private:
  std::variant<T, E> content_;
};

/// An operation that gives nothing but success or its failure.
using Status = Result<>;

/// A failure with the text of the system's error number `error_number`.
[[nodiscard]] Failure SystemFailure(int error_number);
/// As `SystemFailure`, with `context` and ": " before the system's text.
[[nodiscard]] Failure SystemFailure(const std::string& context, int error_number);

}  // namespace emuload
