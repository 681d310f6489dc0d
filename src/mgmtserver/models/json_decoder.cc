#include "mgmtserver/models/json_decoder.h"

#include <cstdio>
#include <limits>

#include "util/field_match.h"
#include "util/json_text.h"
#include "util/utf8.h"

namespace models {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// How a byte is named in a syntax error.
std::string DescribeByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  char buf[32];
  if (b > 0x20 && b < 0x7F) {
    std::snprintf(buf, sizeof buf, "character '%c'", b);
  } else {
    std::snprintf(buf, sizeof buf, "byte 0x%02x", b);
  }
  return buf;
}

}  // namespace

void JSONDecoder::SkipSpace() {
  while (pos_ < in_.size() && IsSpace(in_[pos_])) ++pos_;
}

bool JSONDecoder::Syntax(std::size_t at, std::string_view what) {
  // A syntax error replaces a mismatch found before it: it is the one that
  // makes the document unusable.
  error_ = util::Error("syntax error at offset " + std::to_string(at) + ": " + std::string(what),
                       util::ErrorKind::kSyntax);
  error_offset_ = at;
  return false;
}

bool JSONDecoder::SyntaxAtCurrent(std::string_view expected) {
  if (pos_ >= in_.size()) {
    return Syntax(pos_, "unexpected end of input, expected " + std::string(expected));
  }
  return Syntax(pos_, "unexpected " + DescribeByte(in_[pos_]) + ", expected " +
                          std::string(expected));
}

JSONDecoder::Kind JSONDecoder::PeekValue() {
  SkipSpace();
  if (pos_ >= in_.size()) return Kind::kEnd;
  switch (in_[pos_]) {
    case '{': return Kind::kObject;
    case '[': return Kind::kArray;
    case '"': return Kind::kString;
    case 't': return Kind::kTrue;
    case 'f': return Kind::kFalse;
    case 'n': return Kind::kNull;
    case '-': return Kind::kNumber;
    default: return IsDigit(in_[pos_]) ? Kind::kNumber : Kind::kOther;
  }
}

bool JSONDecoder::Expect(char c, std::string_view expected) {
  SkipSpace();
  if (pos_ < in_.size() && in_[pos_] == c) {
    ++pos_;
    return true;
  }
  return SyntaxAtCurrent(expected);
}

bool JSONDecoder::ParseLiteral(std::string_view word) {
  for (const char c : word) {
    if (pos_ >= in_.size()) {
      return Syntax(pos_, "unexpected end of input in literal " + std::string(word));
    }
    if (in_[pos_] != c) {
      return Syntax(pos_, "unexpected " + DescribeByte(in_[pos_]) + " in literal " +
                              std::string(word));
    }
    ++pos_;
  }
  return true;
}

bool JSONDecoder::ParseNumber(std::string_view* text) {
  const std::size_t start = pos_;
  const auto digitsExpected = [&]() {
    if (pos_ >= in_.size()) return Syntax(pos_, "unexpected end of input in number");
    return Syntax(pos_, "unexpected " + DescribeByte(in_[pos_]) + " in number");
  };
  if (pos_ < in_.size() && in_[pos_] == '-') ++pos_;
  if (pos_ >= in_.size() || !IsDigit(in_[pos_])) return digitsExpected();
  if (in_[pos_] == '0') {
    ++pos_;
  } else {
    while (pos_ < in_.size() && IsDigit(in_[pos_])) ++pos_;
  }
  if (pos_ < in_.size() && in_[pos_] == '.') {
    ++pos_;
    if (pos_ >= in_.size() || !IsDigit(in_[pos_])) return digitsExpected();
    while (pos_ < in_.size() && IsDigit(in_[pos_])) ++pos_;
  }
  if (pos_ < in_.size() && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
    if (pos_ >= in_.size() || !IsDigit(in_[pos_])) return digitsExpected();
    while (pos_ < in_.size() && IsDigit(in_[pos_])) ++pos_;
  }
  if (text != nullptr) *text = in_.substr(start, pos_ - start);
  return true;
}

bool JSONDecoder::ParseString(std::string* out) {
  if (out != nullptr) out->clear();
  ++pos_;  // the opening quote
  while (true) {
    if (pos_ >= in_.size()) return Syntax(pos_, "unexpected end of input in string");
    const unsigned char c = static_cast<unsigned char>(in_[pos_]);
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c < 0x20) {
      return Syntax(pos_, "unexpected " + DescribeByte(in_[pos_]) + " in string");
    }
    if (c == '\\') {
      if (pos_ + 1 >= in_.size()) return Syntax(pos_ + 1, "unexpected end of input in string");
      const char e = in_[pos_ + 1];
      char plain = 0;
      switch (e) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': break;
        default:
          return Syntax(pos_ + 1, "invalid escape: unexpected " + DescribeByte(e) + " in string");
      }
      if (e != 'u') {
        if (out != nullptr) *out += plain;
        pos_ += 2;
        continue;
      }
      char32_t cp;
      std::size_t length;
      if (!util::json::DecodeUnicodeEscape(in_, pos_, &cp, &length)) {
        return Syntax(pos_, "invalid \\u escape in string");
      }
      pos_ += length;
      if (out != nullptr) util::utf8::Append(*out, cp);
      continue;
    }
    if (c < 0x80) {
      if (out != nullptr) *out += static_cast<char>(c);
      ++pos_;
      continue;
    }
    char32_t cp;
    const std::size_t len = util::utf8::Decode(in_, pos_, &cp);
    if (len == 0) {
      if (out != nullptr) util::utf8::Append(*out, util::utf8::kReplacement);
      ++pos_;
    } else {
      if (out != nullptr) out->append(in_.substr(pos_, len));
      pos_ += len;
    }
  }
}

// Iterative, so that nesting depth in skipped values costs no stack.
bool JSONDecoder::SkipValue() {
  std::vector<char> closers;
  while (true) {
    // A value is expected here.
    switch (PeekValue()) {
      case Kind::kObject:
        ++pos_;
        SkipSpace();
        if (pos_ < in_.size() && in_[pos_] == '}') {
          ++pos_;
          break;
        }
        if (pos_ >= in_.size() || in_[pos_] != '"') return SyntaxAtCurrent("a string key or '}'");
        if (!ParseString(nullptr) || !Expect(':', "':' after object key")) return false;
        closers.push_back('}');
        continue;
      case Kind::kArray:
        ++pos_;
        SkipSpace();
        if (pos_ < in_.size() && in_[pos_] == ']') {
          ++pos_;
          break;
        }
        closers.push_back(']');
        continue;
      case Kind::kString:
        if (!ParseString(nullptr)) return false;
        break;
      case Kind::kNumber:
        if (!ParseNumber(nullptr)) return false;
        break;
      case Kind::kTrue:
        if (!ParseLiteral("true")) return false;
        break;
      case Kind::kFalse:
        if (!ParseLiteral("false")) return false;
        break;
      case Kind::kNull:
        if (!ParseLiteral("null")) return false;
        break;
      case Kind::kEnd:
      case Kind::kOther:
        return SyntaxAtCurrent("a value");
    }
    // A value has ended: close containers until another value is due.
    while (true) {
      if (closers.empty()) return true;
      SkipSpace();
      const char closer = closers.back();
      if (pos_ < in_.size() && in_[pos_] == closer) {
        ++pos_;
        closers.pop_back();
        continue;
      }
      if (pos_ < in_.size() && in_[pos_] == ',') {
        ++pos_;
        if (closer == '}') {
          SkipSpace();
          if (pos_ >= in_.size() || in_[pos_] != '"') return SyntaxAtCurrent("a string key");
          if (!ParseString(nullptr) || !Expect(':', "':' after object key")) return false;
        }
        break;
      }
      return SyntaxAtCurrent(closer == '}' ? "',' or '}'" : "',' or ']'");
    }
  }
}

std::string JSONDecoder::PathText() const {
  if (path_.empty()) return "the document";
  std::string text;
  for (const std::string& segment : path_) {
    if (!text.empty() && segment.front() != '[') text += '.';
    text += segment;
  }
  return text;
}

bool JSONDecoder::Mismatch(std::string_view expected) {
  SkipSpace();
  const std::size_t start = pos_;
  bool consumed = false;
  std::string got;
  switch (PeekValue()) {
    case Kind::kObject: got = "an object"; break;
    case Kind::kArray: got = "an array"; break;
    case Kind::kString: got = "a string"; break;
    case Kind::kTrue: got = "true"; break;
    case Kind::kFalse: got = "false"; break;
    case Kind::kNull: got = "null"; break;
    case Kind::kNumber: {
      std::string_view text;
      if (!ParseNumber(&text)) return false;
      consumed = true;
      constexpr std::size_t kShown = 40;
      got = "the number " + std::string(text.substr(0, kShown));
      if (text.size() > kShown) got += "...";
      break;
    }
    case Kind::kEnd:
    case Kind::kOther:
      return SyntaxAtCurrent("a value");
  }
  if (!mismatched_ && !error_) {
    mismatched_ = true;
    error_ = util::Error("type mismatch at offset " + std::to_string(start) + ": " + PathText() +
                             " expects " + std::string(expected) + ", got " + got,
                         util::ErrorKind::kTypeMismatch);
    error_offset_ = start;
  }
  return consumed || SkipValue();
}

bool JSONDecoder::Text(std::string& out) {
  switch (PeekValue()) {
    case Kind::kString: return ParseString(&out);
    case Kind::kNull: return ParseLiteral("null");
    case Kind::kEnd:
    case Kind::kOther: return SyntaxAtCurrent("a value");
    default: return Mismatch("a string");
  }
}

bool JSONDecoder::OptText(std::optional<std::string>& out) {
  switch (PeekValue()) {
    case Kind::kNull:
      out.reset();
      return ParseLiteral("null");
    case Kind::kEnd:
    case Kind::kOther: return SyntaxAtCurrent("a value");
    case Kind::kString:
      if (!out) out.emplace();
      return ParseString(&*out);
    default:
      if (!out) out.emplace();
      return Mismatch("a string or null");
  }
}

bool JSONDecoder::OptText(std::optional<NicConfigMode>& out) {
  switch (PeekValue()) {
    case Kind::kNull:
      out.reset();
      return ParseLiteral("null");
    case Kind::kEnd:
    case Kind::kOther: return SyntaxAtCurrent("a value");
    case Kind::kString:
      if (!out) out.emplace();
      return ParseString(&out->Value);
    default:
      if (!out) out.emplace();
      return Mismatch("a string or null");
  }
}

bool JSONDecoder::Flag(bool& out) {
  switch (PeekValue()) {
    case Kind::kTrue:
      if (!ParseLiteral("true")) return false;
      out = true;
      return true;
    case Kind::kFalse:
      if (!ParseLiteral("false")) return false;
      out = false;
      return true;
    case Kind::kNull: return ParseLiteral("null");
    case Kind::kEnd:
    case Kind::kOther: return SyntaxAtCurrent("a value");
    default: return Mismatch("true or false");
  }
}

bool JSONDecoder::OptInt32(std::optional<std::int32_t>& out) {
  constexpr std::string_view kExpected = "an integer in the signed 32-bit range";
  switch (PeekValue()) {
    case Kind::kNull:
      out.reset();
      return ParseLiteral("null");
    case Kind::kEnd:
    case Kind::kOther: return SyntaxAtCurrent("a value");
    case Kind::kNumber: break;
    default:
      if (!out) out.emplace();
      return Mismatch(kExpected);
  }
  const std::size_t start = pos_;
  std::string_view text;
  if (!ParseNumber(&text)) return false;
  if (!out) out.emplace();
  // Only the integer form counts: 24.0 and 2.4e1 are other numbers' texts.
  bool negative = false;
  std::size_t i = 0;
  if (text[0] == '-') negative = true, i = 1;
  std::int64_t value = 0;
  bool fits = text.find_first_of(".eE") == std::string_view::npos;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; fits && i < text.size(); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) fits = false;
  }
  if (fits && !negative && value == kLimit) fits = false;
  if (!fits) {
    pos_ = start;
    return Mismatch(kExpected);
  }
  *out = static_cast<std::int32_t>(negative ? -value : value);
  return true;
}

bool JSONDecoder::OpenItem(char close, bool* more) {
  ++pos_;
  SkipSpace();
  *more = !(pos_ < in_.size() && in_[pos_] == close);
  if (!*more) ++pos_;
  return true;
}

bool JSONDecoder::MemberKey(std::span<const std::string_view> fields, std::size_t* index) {
  SkipSpace();
  if (pos_ >= in_.size() || in_[pos_] != '"') return SyntaxAtCurrent("a string key");
  std::string key;
  if (!ParseString(&key) || !Expect(':', "':' after object key")) return false;
  *index = util::MatchFieldName(fields, key);
  return true;
}

bool JSONDecoder::AfterItem(char close, std::string_view expected, bool* more) {
  SkipSpace();
  if (pos_ < in_.size() && (in_[pos_] == ',' || in_[pos_] == close)) {
    *more = in_[pos_] == ',';
    ++pos_;
    return true;
  }
  return SyntaxAtCurrent(expected);
}

bool JSONDecoder::End() {
  SkipSpace();
  if (pos_ >= in_.size()) return true;
  return Syntax(pos_, "unexpected " + DescribeByte(in_[pos_]) + " after top-level value");
}

}  // namespace models
