// A streaming JSON writer for the model records: keys come out in the order
// the caller writes them, in compact or indented form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace models {

class JSONWriter {
 public:
  // indent: blanks per nesting level; 0 writes the compact form, without
  // any white space.
  explicit JSONWriter(int indent = 0) : indent_(indent) {}

  void BeginObject();
  void EndObject();
  // The member name; the member's value is the next value written.
  void Key(std::string_view name);
  void BeginArray();
  void EndArray();

  void String(std::string_view text);
  void Bool(bool value);
  void Int(std::int64_t value);
  void Null();

  // The text written so far; no line end follows the last value.
  const std::string& Text() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  void BeforeValue();
  void NewLine(std::size_t depth);
  void Close(char bracket);

  struct Level {
    bool empty = true;
  };
  int indent_;
  std::string out_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

// Appends text as a JSON string literal: quotes, backslash and control
// characters escaped; <, > and & as \u003c, \u003e and \u0026 so the text is
// safe inside HTML; U+2028 and U+2029 escaped; each byte that is not part of
// valid UTF-8 written as \ufffd.
void AppendJSONString(std::string& out, std::string_view text);

}  // namespace models
