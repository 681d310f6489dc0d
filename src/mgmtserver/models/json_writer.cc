/*
 * Builds JSON text into one string. A stack of open containers lets commas, line breaks and
 * indentation be added before each value rather than after it.
 */
#include "mgmtserver/models/json_writer.h"

#include "util/json_text.h"

namespace models {

// Besides the escaping the header describes, this writes \b and \f in their short forms, as the
// writer test shows.
void AppendJSONString(std::string& out, std::string_view text) {
  util::json::AppendString(out, text, {.short_bf = true, .escape_bad_bytes = true});
}

void JSONWriter::NewLine(std::size_t depth) {
  out_ += '\n';
  out_.append(depth * static_cast<std::size_t>(indent_), ' ');
}

// Runs before every value and key. A value right after Key needs no separator, and a top-level
// value has no container; otherwise a comma precedes every entry but the first.
void JSONWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ += ',';
  level.empty = false;
  // The new entry sits one level deeper than its container: with indent 2, a member of the top
  // object gets 2 blanks.
  if (indent_ > 0) NewLine(levels_.size());
}

void JSONWriter::Key(std::string_view name) {
  BeforeValue();
  AppendJSONString(out_, name);
  out_ += indent_ > 0 ? ": " : ":";
  afterKey_ = true;
}

// Expects a container opened by BeginObject or BeginArray. An empty one closes on the same line,
// as [] or {}. Otherwise the bracket goes on a new line at the container's own depth, counted
// after the pop.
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
