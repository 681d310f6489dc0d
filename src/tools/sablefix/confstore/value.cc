#include "tools/sablefix/confstore/value.h"

#include "platform/textconv.h"

namespace sablefix::confstore {
namespace {

void AppendFormatted(const Value& v, std::string& out) {
  switch (v.kind()) {
    case Value::Kind::kNil:
      out += "<nil>";
      return;
    case Value::Kind::kText:
      out += v.text();
      return;
    case Value::Kind::kBool:
      out += v.boolean() ? "true" : "false";
      return;
    case Value::Kind::kInt:
      out += std::to_string(v.integer());
      return;
    case Value::Kind::kFloat:
      out += platform::FormatFloat(v.floating(), platform::FloatStyle::kGeneral);
      return;
    case Value::Kind::kTime:
      out += platform::FormatDefault(v.time());
      return;
    case Value::Kind::kDuration:
      out += platform::FormatDuration(v.duration());
      return;
    case Value::Kind::kList: {
      out += '[';
      bool first = true;
      for (const Value& item : v.list()) {
        if (!first) out += ' ';
        first = false;
        AppendFormatted(item, out);
      }
      out += ']';
      return;
    }
    case Value::Kind::kTable: {
      out += "map[";
      bool first = true;
      for (const auto& [key, item] : v.table()) {
        if (!first) out += ' ';
        first = false;
        out += key;
        out += ':';
        AppendFormatted(item, out);
      }
      out += ']';
      return;
    }
  }
}

}  // namespace

std::string FormatValue(const Value& value) {
  std::string out;
  AppendFormatted(value, out);
  return out;
}

std::string_view KindName(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::kNil: return "nil";
    case Value::Kind::kText: return "text";
    case Value::Kind::kBool: return "bool";
    case Value::Kind::kInt: return "int";
    case Value::Kind::kFloat: return "float";
    case Value::Kind::kTime: return "time";
    case Value::Kind::kDuration: return "duration";
    case Value::Kind::kList: return "list";
    case Value::Kind::kTable: return "table";
  }
  return "?";
}

std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Value LowerKeys(Value value) {
  if (value.is_list()) {
    for (Value& item : value.list()) item = LowerKeys(std::move(item));
  } else if (value.is_table()) {
    Table lowered;
    for (auto& [key, item] : value.table()) {
      lowered.insert_or_assign(ToLowerAscii(key), LowerKeys(std::move(item)));
    }
    return Value(std::move(lowered));
  }
  return value;
}

}  // namespace sablefix::confstore
