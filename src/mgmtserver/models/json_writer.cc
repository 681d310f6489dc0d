#include "mgmtserver/models/json_writer.h"

#include "mgmtserver/models/utf8.h"

namespace models {

void AppendJSONString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '<':
        case '>':
        case '&':
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
          break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    char32_t cp;
    const std::size_t len = utf8::Decode(text, i, &cp);
    if (len == 0) {
      out += "\\ufffd";
      ++i;
    } else if (cp == 0x2028 || cp == 0x2029) {
      out += cp == 0x2028 ? "\\u2028" : "\\u2029";
      i += len;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  out += '"';
}

void JSONWriter::NewLine(std::size_t depth) {
  out_ += '\n';
  out_.append(depth * static_cast<std::size_t>(indent_), ' ');
}

void JSONWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ += ',';
  level.empty = false;
  if (indent_ > 0) NewLine(levels_.size());
}

void JSONWriter::Key(std::string_view name) {
  BeforeValue();
  AppendJSONString(out_, name);
  out_ += indent_ > 0 ? ": " : ":";
  afterKey_ = true;
}

void JSONWriter::Close(char bracket) {
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty && indent_ > 0) NewLine(levels_.size());
  out_ += bracket;
}

void JSONWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  levels_.push_back({});
}

void JSONWriter::EndObject() { Close('}'); }

void JSONWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  levels_.push_back({});
}

void JSONWriter::EndArray() { Close(']'); }

void JSONWriter::String(std::string_view text) {
  BeforeValue();
  AppendJSONString(out_, text);
}

void JSONWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JSONWriter::Int(std::int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
}

void JSONWriter::Null() {
  BeforeValue();
  out_ += "null";
}

}  // namespace models
