/*
 * Implements a pull-style JSON reader over in-memory text. Callers Peek at the next token and then
 * read it with String, Number or Literal, walk containers with OpenObject or OpenArray, Key and
 * NextMember or NextElement, or discard a whole value with Skip, and finish with End. Every reader
 * advances the shared pos_ and reports failure through Syntax, which stores a message with its
 * offset and returns false. depth_ rises when a non-empty container opens and falls when Next
 * reads its closer, and Enter checks it against max_depth_. Replaced keeps only the first offset
 * where input became U+FFFD.
 */
#include "util/json_reader.h"

#include <cstdio>
#include <vector>

#include "util/ascii.h"
#include "util/json_text.h"
#include "util/utf8.h"

namespace util::json {

namespace {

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

// Whether the \u escape at text[at] names a surrogate (D800 to DFFF).
bool SurrogateEscape(std::string_view text, std::size_t at) {
  const char a = text[at + 2];
  const char b = text[at + 3];
  return (a == 'd' || a == 'D') && ((b >= '8' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F'));
}

}  // namespace

std::string_view TokenName(Token token) {
  // Both booleans share one name, and kEnd and kOther fall through to "nothing".
  switch (token) {
    case Token::kObject: return "object";
    case Token::kArray: return "array";
    case Token::kString: return "string";
    case Token::kNumber: return "number";
    case Token::kTrue:
    case Token::kFalse: return "boolean";
    case Token::kNull: return "null";
    case Token::kEnd:
    case Token::kOther: break;
  }
  return "nothing";
}

void Reader::SkipSpace() {
  while (pos_ < in_.size() && ascii::IsBlankOrLineEnd(in_[pos_])) ++pos_;
}

bool Reader::Syntax(std::size_t at, std::string_view what) {
  // Each call overwrites the earlier error and offset; returning false lets callers write return
  // Syntax(...).
  error_ = Error("syntax error at offset " + std::to_string(at) + ": " + std::string(what), ErrorKind::kSyntax);
  error_offset_ = at;
  return false;
}

bool Reader::SyntaxAtCurrent(std::string_view expected) {
  if (pos_ >= in_.size()) {
    return Syntax(pos_, "unexpected end of input, expected " + std::string(expected));
  }
  return Syntax(pos_, "unexpected " + DescribeByte(in_[pos_]) + ", expected " + std::string(expected));
}

bool Reader::ExpectedValue() { return SyntaxAtCurrent("a value"); }

// Classifies the next byte after whitespace without consuming it. A 't' may still fail in Literal,
// and '-' or a digit is only a hint that Number must confirm.
Token Reader::Peek() {
  SkipSpace();
  if (pos_ >= in_.size()) return Token::kEnd;
  switch (in_[pos_]) {
    case '{': return Token::kObject;
    case '[': return Token::kArray;
    case '"': return Token::kString;
    case 't': return Token::kTrue;
    case 'f': return Token::kFalse;
    case 'n': return Token::kNull;
    case '-': return Token::kNumber;
    default: return IsDigit(in_[pos_]) ? Token::kNumber : Token::kOther;
  }
}

bool Reader::Expect(char c, std::string_view expected) {
  SkipSpace();
  if (pos_ < in_.size() && in_[pos_] == c) {
    ++pos_;
    return true;
  }
  return SyntaxAtCurrent(expected);
}

bool Reader::Literal(std::string_view word) {
  for (const char c : word) {
    if (pos_ >= in_.size()) {
      return Syntax(pos_, "unexpected end of input in literal " + std::string(word));
    }
    if (in_[pos_] != c) {
      return Syntax(pos_, "unexpected " + DescribeByte(in_[pos_]) + " in literal " + std::string(word));
    }
    ++pos_;
  }
  return true;
}

bool Reader::Number(std::string_view* spelled) {
  const std::size_t start = pos_;
  // Reports the byte where a digit was required, or the end of input.
  const auto digitsExpected = [&]() {
    if (pos_ >= in_.size()) return Syntax(pos_, "unexpected end of input in number");
    return Syntax(pos_, "unexpected " + DescribeByte(in_[pos_]) + " in number");
  };
  if (pos_ < in_.size() && in_[pos_] == '-') ++pos_;
  if (pos_ >= in_.size() || !IsDigit(in_[pos_])) return digitsExpected();
  // A leading zero stands alone: in "012" the number ends after "0", and the "1" is left for the
  // caller to reject.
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
  if (spelled != nullptr) *spelled = in_.substr(start, pos_ - start);
  return true;
}

void Reader::Replaced(std::size_t at) {
  if (replaced_) return;
  replaced_ = true;
  replaced_offset_ = at;
}

// Called with pos_ on the opening quote. With out null the string is only validated and skipped,
// and Replaced is not recorded.
bool Reader::String(std::string* out) {
  if (out != nullptr) out->clear();
  ++pos_;  // the opening quote
  while (true) {
    // A run of plain ASCII goes over in one piece: most text is such runs.
    const std::size_t run = pos_;
    while (pos_ < in_.size()) {
      const auto c = static_cast<unsigned char>(in_[pos_]);
      // Control bytes, non-ASCII bytes, the quote and the backslash end the run, because each
      // needs its own handling below.
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
      ++pos_;
    }
    if (out != nullptr && pos_ > run) out->append(in_.substr(run, pos_ - run));

    if (pos_ >= in_.size()) return Syntax(pos_, "unexpected end of input in string");
    const auto c = static_cast<unsigned char>(in_[pos_]);
    if (c == '"') {
      ++pos_;
      return true;
    }
    // A raw byte below 0x20 is not allowed inside a JSON string; it must be escaped.
    if (c < 0x20) {
      return Syntax(pos_, "unexpected " + DescribeByte(in_[pos_]) + " in string");
    }
    if (c == '\\') {
      // A backslash as the last byte reports the end of input at the offset just past it.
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
      // DecodeUnicodeEscape may take a surrogate pair of 12 bytes; length tells how far to
      // advance.
      if (!DecodeUnicodeEscape(in_, pos_, &cp, &length)) {
        return Syntax(pos_, "invalid \\u escape in string");
      }
      if (out != nullptr) {
        // A pair is 12 bytes long; a surrogate escape of 6 stood alone.
        if (length == 6 && SurrogateEscape(in_, pos_)) Replaced(pos_);
        utf8::Append(*out, cp);
      }
      pos_ += length;
      continue;
    }
    char32_t cp;
    // A valid UTF-8 sequence is copied as it is. An invalid byte becomes U+FFFD, and only that
    // byte is skipped, so decoding starts again at the next byte.
    const std::size_t len = utf8::Decode(in_, pos_, &cp);
    if (len == 0) {
      if (out != nullptr) {
        Replaced(pos_);
        utf8::Append(*out, utf8::kReplacement);
      }
      ++pos_;
    } else {
      if (out != nullptr) out->append(in_.substr(pos_, len));
      pos_ += len;
    }
  }
}

// Entering one more container with open_now already open (in the skip
// loop, beside those the caller entered).
bool Reader::Enter(std::size_t open_now) {
  // For example, with max_depth_ 2 and two containers open, a third is refused because open_now >=
  // max_depth_.
  if (max_depth_ != kNoLimit && open_now >= max_depth_) {
    return Syntax(pos_, "nesting deeper than " + std::to_string(max_depth_) + " levels");
  }
  return true;
}

bool Reader::Skip() {
  // Skips one value without recursion: closers holds the closing byte of each container entered
  // here, and depth_ plus closers.size() counts toward the depth limit.
  std::vector<char> closers;
  while (true) {
    // A value is expected here.
    switch (Peek()) {
      case Token::kObject:
        if (!Enter(depth_ + closers.size())) return false;
        ++pos_;
        SkipSpace();
        if (pos_ < in_.size() && in_[pos_] == '}') {
          ++pos_;
          // An empty container is a complete value, so control goes on to the closing loop below.
          break;
        }
        if (pos_ >= in_.size() || in_[pos_] != '"') return SyntaxAtCurrent("a string key or '}'");
        // The first key and its ':' are consumed here so the next turn reads the member's value.
        if (!String(nullptr) || !Expect(':', "':' after object key")) return false;
        closers.push_back('}');
        continue;
      case Token::kArray:
        if (!Enter(depth_ + closers.size())) return false;
        ++pos_;
        SkipSpace();
        if (pos_ < in_.size() && in_[pos_] == ']') {
          ++pos_;
          break;
        }
        closers.push_back(']');
        continue;
      case Token::kString:
        if (!String(nullptr)) return false;
        break;
      case Token::kNumber:
        if (!Number(nullptr)) return false;
        break;
      case Token::kTrue:
        if (!Literal("true")) return false;
        break;
      case Token::kFalse:
        if (!Literal("false")) return false;
        break;
      case Token::kNull:
        if (!Literal("null")) return false;
        break;
      case Token::kEnd:
      case Token::kOther:
        return ExpectedValue();
    }
    // A value has ended: close containers until another value is due.
    while (true) {
      // Closers are popped until a ',' asks for another value; after a ',' in an object, the next
      // key and its ':' are consumed first.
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
          if (!String(nullptr) || !Expect(':', "':' after object key")) return false;
        }
        break;
      }
      return SyntaxAtCurrent(closer == '}' ? "',' or '}'" : "',' or ']'");
    }
  }
}

// Called with pos_ on the opening byte. An empty container is consumed whole and leaves depth_
// unchanged; otherwise depth_ rises, and NextMember or NextElement must later read the closer to
// bring it back down.
bool Reader::Open(bool* more, char close) {
  if (!Enter(depth_)) return false;
  ++pos_;
  SkipSpace();
  *more = !(pos_ < in_.size() && in_[pos_] == close);
  if (*more) {
    ++depth_;
  } else {
    ++pos_;
  }
  return true;
}

bool Reader::OpenObject(bool* more) { return Open(more, '}'); }
bool Reader::OpenArray(bool* more) { return Open(more, ']'); }

// Leaves the reader at the member's value, having consumed the key and its ':'.
bool Reader::Key(std::string* key) {
  SkipSpace();
  if (pos_ >= in_.size() || in_[pos_] != '"') return SyntaxAtCurrent("a string key");
  return String(key) && Expect(':', "':' after object key");
}

// Called after each member or element: a ',' means another one follows, and the closer ends the
// container and lowers depth_. A comma before the closer is rejected by the next Key or value
// read, not here.
bool Reader::Next(char close, std::string_view expected, bool* more) {
  SkipSpace();
  if (pos_ < in_.size() && (in_[pos_] == ',' || in_[pos_] == close)) {
    *more = in_[pos_] == ',';
    if (!*more) --depth_;
    ++pos_;
    return true;
  }
  return SyntaxAtCurrent(expected);
}

bool Reader::NextMember(bool* more) { return Next('}', "',' or '}'", more); }
bool Reader::NextElement(bool* more) { return Next(']', "',' or ']'", more); }

// Only whitespace may follow the top-level value.
bool Reader::End() {
  SkipSpace();
  if (pos_ >= in_.size()) return true;
  return Syntax(pos_, "unexpected " + DescribeByte(in_[pos_]) + " after top-level value");
}

}  // namespace util::json
