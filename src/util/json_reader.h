// The one set of JSON decoding rules of the program: a pull reader that every
// JSON input goes through (the prep-config and model records, the start-up
// override, the editor's JSON files, the Windows tools' dumps and cluster
// file), so they cannot drift apart.
//
// The rules, those of the appliance's own JSON decoding:
//   - white space is blank, tab, line feed and carriage return; nothing else
//     (a byte-order mark is a syntax error, as is a NUL byte);
//   - inside strings each byte that is not part of well-formed UTF-8 reads
//     as U+FFFD, and so does a surrogate escape that is half of no pair;
//   - numbers are handed over as spelled, for the caller to convert;
//   - arrays and objects nest at most max_depth levels (10000 by default).
// A whole-document reader calls End() after its value, so only white space
// may follow; a stream reader takes the first value and leaves the rest
// unread. Each step returns false on a syntax error, whose text (with its
// byte offset) is in error(); the reader is not used after that.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/error.h"

namespace util::json {

// What starts at the reader's position: a value's first byte, the end of the
// input, or a byte that starts no value.
enum class Token { kObject, kArray, kString, kNumber, kTrue, kFalse, kNull, kEnd, kOther };

class Reader {
 public:
  static constexpr std::size_t kDefaultMaxDepth = 10000;
  static constexpr std::size_t kNoLimit = 0;

  explicit Reader(std::string_view input, std::size_t max_depth = kDefaultMaxDepth)
      : in_(input), max_depth_(max_depth) {}

  // Skips white space and tells what starts there.
  Token Peek();

  // The value Peek() announced. String stores the decoded text in *out (or
  // skips it for nullptr); Number gives the number's text as spelled;
  // Literal reads true, false or null.
  bool String(std::string* out);
  bool Number(std::string_view* spelled);
  bool Literal(std::string_view word);
  // Steps over one value of any kind; iterative, so deep nesting costs no
  // stack.
  bool Skip();

  // At the opening bracket Peek() announced: enters the container; *more
  // tells whether a member or element follows.
  bool OpenObject(bool* more);
  bool OpenArray(bool* more);
  // A member's key and the colon after it.
  bool Key(std::string* key);
  // After a member or an element: a comma (*more) or the closing bracket.
  bool NextMember(bool* more);
  bool NextElement(bool* more);

  // The syntax error for a value that was due at the position but is not
  // there (Peek() said kEnd or kOther).
  bool ExpectedValue();
  // After the top-level value of a whole document: only white space may
  // follow.
  bool End();

  std::size_t offset() const { return pos_; }
  // The syntax error (kind kSyntax, "syntax error at offset N: ..."), if any.
  const Error& error() const { return error_; }
  std::size_t error_offset() const { return error_offset_; }
  // Whether a string read into text so far had bytes replaced by U+FFFD (a
  // byte outside well-formed UTF-8, a lone surrogate escape), and the offset
  // of the first such byte or escape. An escape \ufffd is no replacement.
  bool replaced() const { return replaced_; }
  std::size_t replaced_offset() const { return replaced_offset_; }

 private:
  bool Syntax(std::size_t at, std::string_view what);
  bool SyntaxAtCurrent(std::string_view expected);
  bool Expect(char c, std::string_view expected);
  bool Enter(std::size_t open_now);
  bool Open(bool* more, char close);
  bool Next(char close, std::string_view expected, bool* more);
  void SkipSpace();
  void Replaced(std::size_t at);

  std::string_view in_;
  std::size_t pos_ = 0;
  std::size_t max_depth_;
  std::size_t depth_ = 0;  // containers entered and not yet closed
  Error error_;
  std::size_t error_offset_ = 0;
  bool replaced_ = false;
  std::size_t replaced_offset_ = 0;
};

// How a value's kind is named in the readers' type complaints: "object",
// "array", "string", "number", "boolean", "null".
std::string_view TokenName(Token token);

}  // namespace util::json
