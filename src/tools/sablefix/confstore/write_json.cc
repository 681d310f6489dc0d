// JSON: two blanks per level, keys in order, <, > and & escaped so the text
// can sit inside HTML, no line end after the closing brace. Floats take the
// usual JSON encoder's form: shortest digits, a whole float without ".0",
// the exponent form only below 1e-6 or from 1e21 up, but a float read from
// an integer's digits takes those digits again; times are RFC 3339 texts,
// durations integer nanoseconds.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "tools/sablefix/confstore/codec.h"
#include "util/json_text.h"
#include "util/textconv.h"

namespace sablefix::confstore {
namespace {

Error AppendValue(const Value& v, int depth, std::string& out);
Error AppendTable(const Table& table, int depth, std::string& out);

void Indent(int depth, std::string& out) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

Error AppendValue(const Value& v, int depth, std::string& out) {
  switch (v.kind()) {
    case Value::Kind::kNil:
      out += "null";
      return std::nullopt;
    case Value::Kind::kText:
      if (v.is_big_integer()) {
        out += v.text();
        return std::nullopt;
      }
      util::json::AppendString(out, v.text());
      return std::nullopt;
    case Value::Kind::kBool:
      out += v.boolean() ? "true" : "false";
      return std::nullopt;
    case Value::Kind::kInt:
      out += std::to_string(v.integer());
      return std::nullopt;
    case Value::Kind::kFloat:
      if (!std::isfinite(v.floating())) {
        return "json: unsupported value: " + util::FormatFloat(v.floating());
      }
      if (v.is_integer_float()) {
        // The float holds the integer it was read from: its exact value
        // is those digits.
        char digits[400];
        auto r = std::to_chars(digits, digits + sizeof digits, v.floating(), std::chars_format::fixed, 0);
        if (r.ec == std::errc()) {
          out.append(digits, r.ptr);
          return std::nullopt;
        }
      }
      out += util::FormatFloat(v.floating(), util::FloatStyle::kJson);
      return std::nullopt;
    case Value::Kind::kTime:
      util::json::AppendString(out, util::FormatRFC3339Nano(v.time()));
      return std::nullopt;
    case Value::Kind::kDuration:
      out += std::to_string(v.duration().count());
      return std::nullopt;
    case Value::Kind::kList: {
      const List& list = v.list();
      if (list.empty()) {
        out += "[]";
        return std::nullopt;
      }
      out += "[\n";
      for (std::size_t i = 0; i < list.size(); ++i) {
        Indent(depth + 1, out);
        if (Error err = AppendValue(list[i], depth + 1, out)) return err;
        out += i + 1 < list.size() ? ",\n" : "\n";
      }
      Indent(depth, out);
      out += ']';
      return std::nullopt;
    }
    case Value::Kind::kTable:
      return AppendTable(v.table(), depth, out);
  }
  return std::nullopt;
}

Error AppendTable(const Table& table, int depth, std::string& out) {
  if (table.empty()) {
    out += "{}";
    return std::nullopt;
  }
  out += "{\n";
  std::size_t n = 0;
  for (const auto& [key, item] : table) {
    Indent(depth + 1, out);
    util::json::AppendString(out, key);
    out += ": ";
    if (Error err = AppendValue(item, depth + 1, out)) return err;
    out += ++n < table.size() ? ",\n" : "\n";
  }
  Indent(depth, out);
  out += '}';
  return std::nullopt;
}

}  // namespace

Error EncodeJson(const Table& settings, std::string& out) {
  std::string text;
  if (Error err = AppendTable(settings, 0, text)) return err;
  out = std::move(text);
  return std::nullopt;
}

}  // namespace sablefix::confstore
