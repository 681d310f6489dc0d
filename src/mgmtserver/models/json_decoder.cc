/*
 * Reads typed values from the token stream in_ into fields the caller owns, reporting type errors
 * without stopping. A value of the wrong JSON type is recorded with its byte offset and a path
 * built from path_, then skipped so decoding can continue. Each reader returns false only when an
 * in_ call fails, and returns true once a value is consumed, whether or not its type matched. A
 * null is consumed: it leaves a plain field untouched and resets an optional one.
 */
#include "mgmtserver/models/json_decoder.h"

#include <limits>

namespace models {

// Joins the path_ segments with dots, except that a segment starting with [ attaches directly. For
// example, the segments plans, [2] and name give plans[2].name.
std::string JSONDecoder::PathText() const {
  if (path_.empty()) return "the document";
  std::string text;
  for (const std::string& segment : path_) {
    if (!text.empty() && segment.front() != '[') text += '.';
    text += segment;
  }
  return text;
}

namespace {

// A number as a mismatch names it; long ones shortened.
std::string NumberText(std::string_view text) {
  // Caps the quoted number at 40 characters and marks the cut with ..., so a very long numeric
  // text does not swell the message.
  constexpr std::size_t kShown = 40;
  std::string got = "the number " + std::string(text.substr(0, kShown));
  if (text.size() > kShown) got += "...";
  return got;
}

}  // namespace

void JSONDecoder::NoteMismatch(std::size_t at, std::string_view expected, const std::string& got) {
  // Later mismatches are ignored, so the message and offset always describe the first one found.
  if (mismatch_) return;
  mismatch_ = util::Error("type mismatch at offset " + std::to_string(at) + ": " + PathText() + " expects " +
                              std::string(expected) + ", got " + got,
                          util::ErrorKind::kTypeMismatch);
  mismatch_offset_ = at;
}

bool JSONDecoder::Mismatch(std::string_view expected) {
  const Token kind = in_.Peek();
  const std::size_t start = in_.offset();
  std::string got;
  switch (kind) {
    case Token::kObject: got = "an object"; break;
    case Token::kArray: got = "an array"; break;
    case Token::kString: got = "a string"; break;
    case Token::kTrue: got = "true"; break;
    case Token::kFalse: got = "false"; break;
    case Token::kNull: got = "null"; break;
    case Token::kNumber: {
      std::string_view text;
      // Number consumes the value whole, so no Skip follows. A failure there is a stream error and
      // returns false without noting a mismatch.
      if (!in_.Number(&text)) return false;
      NoteMismatch(start, expected, NumberText(text));
      return true;
    }
    case Token::kEnd:
    case Token::kOther:
      // End of input or an unexpected character is not a type mismatch; ExpectedValue's result is
      // returned as the stream error.
      return in_.ExpectedValue();
  }
  NoteMismatch(start, expected, got);
  // Skips the whole mismatched value so the caller resumes at the next token.
  return in_.Skip();
}

bool JSONDecoder::Text(std::string& out) {
  switch (in_.Peek()) {
    case Token::kString: return in_.String(&out);
    // Null is consumed and leaves out as it was.
    case Token::kNull: return in_.Literal("null");
    case Token::kEnd:
    case Token::kOther: return in_.ExpectedValue();
    default: return Mismatch("a string");
  }
}

bool JSONDecoder::OptText(std::optional<std::string>& out) {
  switch (in_.Peek()) {
    case Token::kNull:
      out.reset();
      return in_.Literal("null");
    case Token::kEnd:
    case Token::kOther: return in_.ExpectedValue();
    case Token::kString:
      if (!out) out.emplace();
      return in_.String(&*out);
    default:
      // The field is engaged before the mismatch is noted. After a wrong-typed value it therefore
      // holds an empty text if it held none before.
      if (!out) out.emplace();
      return Mismatch("a string or null");
  }
}

bool JSONDecoder::OptText(std::optional<NicConfigMode>& out) {
  switch (in_.Peek()) {
    case Token::kNull:
      out.reset();
      return in_.Literal("null");
    case Token::kEnd:
    case Token::kOther: return in_.ExpectedValue();
    case Token::kString:
      if (!out) out.emplace();
      return in_.String(&out->Value);
    default:
      if (!out) out.emplace();
      return Mismatch("a string or null");
  }
}

bool JSONDecoder::Flag(bool& out) {
  switch (in_.Peek()) {
    case Token::kTrue:
      if (!in_.Literal("true")) return false;
      out = true;
      return true;
    case Token::kFalse:
      if (!in_.Literal("false")) return false;
      out = false;
      return true;
    case Token::kNull: return in_.Literal("null");
    case Token::kEnd:
    case Token::kOther: return in_.ExpectedValue();
    default: return Mismatch("true or false");
  }
}

bool JSONDecoder::OptInt32(std::optional<std::int32_t>& out) {
  constexpr std::string_view kExpected = "an integer in the signed 32-bit range";
  switch (in_.Peek()) {
    case Token::kNull:
      out.reset();
      return in_.Literal("null");
    case Token::kEnd:
    case Token::kOther: return in_.ExpectedValue();
    case Token::kNumber: break;
    default:
      if (!out) out.emplace();
      return Mismatch(kExpected);
  }
  const std::size_t start = in_.offset();
  std::string_view text;
  if (!in_.Number(&text)) return false;
  if (!out) out.emplace();
  // Only the integer form counts: 24.0 and 2.4e1 are other numbers' texts.
  bool negative = false;
  std::size_t i = 0;
  if (text[0] == '-') negative = true, i = 1;
  std::int64_t value = 0;
  bool fits = text.find_first_of(".eE") == std::string_view::npos;
  // kLimit is 2147483648, one past the largest int32, so that the smallest int32 is accepted. The
  // text -2147483648 stops at exactly kLimit and is kept, while 2147483648 reaches kLimit with no
  // sign and is rejected by the check below.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; fits && i < text.size(); ++i) {
    value = value * 10 + (text[i] - '0');
    // Stopping once value passes kLimit keeps the 64-bit sum from overflowing on long digit
    // strings.
    if (value > kLimit) fits = false;
  }
  if (fits && !negative && value == kLimit) fits = false;
  if (!fits) {
    NoteMismatch(start, kExpected, NumberText(text));
    // The number was already consumed, so true is returned. out stays engaged, holding its earlier
    // value, or zero if emplace just created it.
    return true;
  }
  *out = static_cast<std::int32_t>(negative ? -value : value);
  return true;
}

}  // namespace models
