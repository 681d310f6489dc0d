/*
 * Builds the failures that record validation reports, single or composite, with the API's codes
 * and texts. ValidateName lets each enclosing record push its property name onto a failure's path.
 */
#include "mgmtserver/models/validation.h"

#include <algorithm>

namespace models {

namespace {

// Every single failure's message is the name, " in ", the location, then the rest. With an empty
// name the message starts with " in".
ValidationFailure Single(std::string_view name, std::string_view in, std::string value, int code,
                         std::string_view rest) {
  ValidationFailure f;
  f.Name = name;
  f.In = in;
  f.Value = std::move(value);
  f.Code = code;
  f.Message = std::string(name) + " in " + std::string(in) + std::string(rest);
  return f;
}

}  // namespace

std::string ValidationFailure::Error() const {
  // A composite with no children prints only its own message, without the colon.
  if (!composite || Children.empty()) return Message;
  std::string text = Message + ":";
  for (const ValidationFailure& child : Children) {
    text += '\n';
    text += child.Error();
  }
  return text;
}

// Prefixing "1" and then "IpsInfo" onto PrefixLength gives IpsInfo.1.PrefixLength in both name and
// message. A composite's own name is left alone, and the prefix goes to every child at any depth.
// An empty name takes the prefix with no dot, so " in body should be one of ..." becomes
// "ConfigMode in body should be one of ...".
ValidationFailure& ValidationFailure::ValidateName(std::string_view prefix) {
  if (prefix.empty()) return *this;
  if (composite) {
    for (ValidationFailure& child : Children) child.ValidateName(prefix);
  } else if (Name.empty()) {
    Name = prefix;
    Message = std::string(prefix) + Message;
  } else {
    Name = std::string(prefix) + "." + Name;
    Message = std::string(prefix) + "." + Message;
  }
  return *this;
}

ValidationFailure Required(std::string_view name, std::string_view in) {
  return Single(name, in, "", kRequiredFailCode, " is required");
}

ValidationFailure EnumFail(std::string_view name, std::string_view in, std::string_view value,
                           std::span<const std::string_view> values) {
  // The allowed values are joined by blanks inside brackets, for example [retain dhcp custom].
  std::string list = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) list += ' ';
    list += values[i];
  }
  list += ']';
  ValidationFailure f = Single(name, in, std::string(value), kEnumFailCode, " should be one of " + list);
  f.Values.assign(values.begin(), values.end());
  return f;
}

ValidationFailure MinimumInt(std::string_view name, std::string_view in, std::int64_t value, std::int64_t min) {
  return Single(name, in, std::to_string(value), kMinFailCode,
                " should be greater than or equal to " + std::to_string(min));
}

ValidationFailure MaximumInt(std::string_view name, std::string_view in, std::int64_t value, std::int64_t max) {
  return Single(name, in, std::to_string(value), kMaxFailCode,
                " should be less than or equal to " + std::to_string(max));
}

ValidationResult CompositeValidationError(std::vector<ValidationFailure> children) {
  // No children means no failure, so callers can pass whatever they gathered, even an empty list.
  if (children.empty()) return std::nullopt;
  ValidationFailure f;
  f.composite = true;
  f.Message = "validation failure list";
  f.Code = kCompositeErrorCode;
  f.Children = std::move(children);
  return f;
}

ValidationResult EnumCheck(std::string_view name, std::string_view in, std::string_view value,
                           std::span<const std::string_view> values) {
  // The comparison is exact, byte for byte: "Custom" fails against custom, and an empty values
  // list fails every value.
  if (std::find(values.begin(), values.end(), value) != values.end()) return std::nullopt;
  return EnumFail(name, in, value, values);
}

}  // namespace models
