// The one error shape of library code: a failure's text and, where callers
// branch on it, its kind. An empty Error is success, so a function that only
// succeeds or fails returns Error, and one that yields a value returns
// Result<T>. Dropping either draws a warning, which our builds make an
// error: where a failure is passed over on purpose, the caller casts the
// result to void and says why. Only the programs' top level turns an error
// into a message and an exit status.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>

namespace util {

// What callers branch on. kOther is every failure that only has its text.
enum class ErrorKind {
  kOther,
  kNotFound,         // a file or other named thing does not exist
  kSyntax,           // text not of the accepted form
  kRange,            // well formed, but the value does not fit
  kInvalidArgument,  // the caller's own argument is unusable
  kTypeMismatch,     // a value of another type than the target's
  kNotStarted,       // a child program was not found or could not be executed
  kExitNonZero,      // it ran and exited with a status other than 0
  kSignaled,         // it was killed by a signal
  kWaitFailed,       // its end could not be waited for
  kStopped,          // ends a retry loop at once
};

class [[nodiscard]] Error {
 public:
  Error() = default;
  Error(std::nullopt_t) {}
  Error(std::string text, ErrorKind kind = ErrorKind::kOther) : text_(std::move(text)), kind_(kind) {}
  Error(const char* text) : text_(std::string(text)) {}
  Error(std::optional<std::string> text) : text_(std::move(text)) {}

  explicit operator bool() const { return text_.has_value(); }
  bool has_value() const { return text_.has_value(); }
  const std::string& operator*() const { return *text_; }
  const std::string* operator->() const { return &*text_; }
  // The text; empty on success.
  const std::string& text() const;
  ErrorKind kind() const { return kind_; }
  bool Is(ErrorKind kind) const { return text_ && kind_ == kind; }
  std::string value_or(std::string fallback) const { return text_.value_or(std::move(fallback)); }
  void reset() {
    text_.reset();
    kind_ = ErrorKind::kOther;
  }

  // One overload per operand kind, so that std::optional's own templates
  // never compare an Error as an ordinary value. Texts compare alone.
  friend bool operator==(const Error&, const Error&) = default;
  friend bool operator==(const Error& a, const std::optional<std::string>& b) { return a.text_ == b; }
  friend bool operator==(const Error& a, std::nullopt_t) { return !a.text_; }
  friend bool operator==(const Error& a, const std::string& b) { return a.text_ == b; }
  friend bool operator==(const Error& a, const char* b) { return a.text_ && *a.text_ == b; }
  // Test failures show the text.
  friend std::ostream& operator<<(std::ostream& os, const Error& err);

 private:
  std::optional<std::string> text_;
  ErrorKind kind_ = ErrorKind::kOther;
};

// A value and the failure that came with it. Where a function documents a
// value beside a failure (a clamped number on a range error), both hold.
template <typename T>
struct [[nodiscard]] Result {
  T value{};
  Error err;

  bool ok() const { return !err; }
};

}  // namespace util
