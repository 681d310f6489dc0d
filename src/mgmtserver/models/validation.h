// Validation failures of the REST records, with the API's codes and texts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace models {

// The registry of string formats and the request context handed to every
// validation; the records of this tree consult neither.
struct Formats {};
struct Context {};

// The codes of the API's validation failures.
inline constexpr int kRequiredFailCode = 602;
inline constexpr int kEnumFailCode = 606;
inline constexpr int kMaxFailCode = 608;
inline constexpr int kMinFailCode = 609;
inline constexpr int kCompositeErrorCode = 422;

// One failure, or a composite of failures (in the order they were found).
struct ValidationFailure {
  bool composite = false;
  std::string Name;   // dotted path once nested; empty for a bare enumeration check
  std::string In;     // where the value was: "body"
  std::string Value;  // the offending value, as text
  std::vector<std::string> Values;  // the allowed values (enumeration failures)
  std::string Message;
  int Code = 0;
  std::vector<ValidationFailure> Children;  // composite only

  // A single failure's message; a composite's message, ":" and each child's
  // text, joined by newlines.
  std::string Error() const;

  // Passes the failure up under prefix (a property name, or name.position).
  ValidationFailure& ValidateName(std::string_view prefix);
};

using ValidationResult = std::optional<ValidationFailure>;

ValidationFailure Required(std::string_view name, std::string_view in);
ValidationFailure EnumFail(std::string_view name, std::string_view in, std::string_view value,
                           std::span<const std::string_view> values);
ValidationFailure MinimumInt(std::string_view name, std::string_view in, std::int64_t value, std::int64_t min);
ValidationFailure MaximumInt(std::string_view name, std::string_view in, std::int64_t value, std::int64_t max);
// "validation failure list" over children; none when there are none.
ValidationResult CompositeValidationError(std::vector<ValidationFailure> children);

// value when it is one of values (exact, case-sensitive), else an
// enumeration failure.
ValidationResult EnumCheck(std::string_view name, std::string_view in, std::string_view value,
                           std::span<const std::string_view> values);

}  // namespace models
