// A JSON decoder that fills model records straight from the text, read by
// the program's one set of JSON rules (util/json_reader.h).
//
// Records are decoded member by member as the keys come, so a key given twice
// is decoded twice over the same field (a document tree would keep only one
// of them). The rules:
//   - keys match fields exactly first, then case-insensitively under Unicode
//     simple case folding; keys matching no field are skipped;
//   - null makes an optional value or list absent and leaves a plain text or
//     flag as it was;
//   - a value of the wrong JSON type is skipped and decoding goes on; the
//     first such mismatch is reported at the end. An optional value that
//     received one is left present (empty when it was absent);
//   - bytes inside strings that are not valid UTF-8 become U+FFFD, one per
//     byte, as do lone surrogate escapes;
//   - a syntax error anywhere (including an empty text, a byte-order mark or
//     anything after the value) wins over a mismatch and leaves no record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mgmtserver/models/nic_config_mode.h"
#include "util/error.h"
#include "util/field_match.h"
#include "util/json_reader.h"

namespace models {

class JSONDecoder {
 public:
  explicit JSONDecoder(std::string_view input) : in_(input, util::json::Reader::kNoLimit) {}

  // Each decodes the one value at the current position into its target.
  // false means a syntax error: the caller stops and the text is in Error().
  bool Text(std::string& out);
  bool OptText(std::optional<std::string>& out);
  bool OptText(std::optional<NicConfigMode>& out);
  bool Flag(bool& out);
  bool OptInt32(std::optional<std::int32_t>& out);

  // A record: T needs `bool DecodeMembers(JSONDecoder&, T&)`, found by
  // argument-dependent lookup, which calls Members.
  template <class T>
  bool OptRecord(std::optional<T>& out);

  // A list of optional records; entries are decoded over the entries at the
  // same position, and the list takes the new length.
  template <class T>
  bool OptList(std::optional<std::vector<std::optional<T>>>& out);

  // The members of the object at the current position: onField(i) decodes
  // the value of a member whose key matches fields[i]; other members are
  // skipped.
  template <class F>
  bool Members(std::span<const std::string_view> fields, F&& onField);

  // After the top-level value: only white space may follow.
  bool End() { return in_.End(); }

  // The syntax error (kSyntax), else the first type mismatch
  // (kTypeMismatch), else none. The text includes the offset.
  const util::Error& Error() const { return in_.error() ? in_.error() : mismatch_; }
  // The byte offset of the offending character or value; 0 without an error.
  std::size_t ErrorOffset() const { return in_.error() ? in_.error_offset() : mismatch_offset_; }

 private:
  using Token = util::json::Token;

  // Records a mismatch (the first only) and skips the value.
  bool Mismatch(std::string_view expected);
  void NoteMismatch(std::size_t at, std::string_view expected, const std::string& got);
  std::string PathText() const;

  // Record fields nest only as deep as the model does; values skipped over
  // may nest as deep as they like, at no cost in stack.
  util::json::Reader in_;
  std::vector<std::string> path_;
  util::Error mismatch_;
  std::size_t mismatch_offset_ = 0;
};

// Decodes a whole document whose top-level value is a T or null. value is
// absent for null and after a syntax error; after a type mismatch it holds
// every value that matched (a top-level value of another type gives an empty
// record).
template <class T>
struct Decoded {
  std::optional<T> value;
  util::Error error;
  std::size_t error_offset = 0;  // as JSONDecoder::ErrorOffset
};

template <class T>
Decoded<T> DecodeJSON(std::string_view input) {
  JSONDecoder d(input);
  Decoded<T> result;
  if (!d.OptRecord(result.value) || !d.End()) result.value.reset();
  result.error = d.Error();
  result.error_offset = d.ErrorOffset();
  return result;
}

template <class T>
bool JSONDecoder::OptRecord(std::optional<T>& out) {
  const Token kind = in_.Peek();
  if (kind == Token::kNull) {
    out.reset();
    return in_.Literal("null");
  }
  if (kind == Token::kEnd || kind == Token::kOther) return in_.ExpectedValue();
  if (!out) out.emplace();
  if (kind != Token::kObject) return Mismatch("an object or null");
  return DecodeMembers(*this, *out);
}

template <class T>
bool JSONDecoder::OptList(std::optional<std::vector<std::optional<T>>>& out) {
  const Token kind = in_.Peek();
  if (kind == Token::kNull) {
    out.reset();
    return in_.Literal("null");
  }
  if (kind == Token::kEnd || kind == Token::kOther) return in_.ExpectedValue();
  if (kind != Token::kArray) return Mismatch("an array or null");
  bool more;
  if (!in_.OpenArray(&more)) return false;
  if (!out) out.emplace();
  std::size_t n = 0;
  while (more) {
    if (n >= out->size()) out->emplace_back();
    std::string segment = "[";
    segment += std::to_string(n);
    segment += ']';
    path_.push_back(std::move(segment));
    const bool ok = OptRecord((*out)[n]);
    path_.pop_back();
    if (!ok) return false;
    ++n;
    if (!in_.NextElement(&more)) return false;
  }
  out->resize(n);
  return true;
}

template <class F>
bool JSONDecoder::Members(std::span<const std::string_view> fields, F&& onField) {
  return util::Members(in_, fields, [&](std::size_t index) {
    path_.emplace_back(fields[index]);
    const bool ok = onField(index);
    path_.pop_back();
    return ok;
  });
}

}  // namespace models
