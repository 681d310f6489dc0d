// JSON by the program's one set of decoding rules (util/json_reader.h), read
// as a whole document: values are built directly, with lower-case keys, and
// a later key replaces an earlier one.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/sablefix/confstore/codec.h"
#include "util/json_reader.h"
#include "util/textconv.h"

namespace sablefix::confstore {
namespace {

using util::json::Token;

// A JSON number without fraction or exponent, as spelled (an optional "-",
// then digits without leading zeros). Every JSON number reads as a 64-bit
// float, as the appliance's JSON does (so -get shows 1000000 as 1e+06),
// except where that would round: an integer a float cannot hold exactly
// keeps its digits, as a 64-bit integer or else a BigInteger. One a float
// holds exactly keeps them too, for the JSON writer (Value::IntegerFloat).
// Nothing when the integer is beyond the range of a float.
std::optional<Value> WholeNumber(std::string_view spelled) {
  const char* first = spelled.data();
  const char* last = first + spelled.size();
  double d = 0;
  auto [end, ec] = std::from_chars(first, last, d);
  if (ec == std::errc::result_out_of_range) return std::nullopt;  // integers do not underflow
  if (ec == std::errc() && end == last) {
    // The float's exact decimal value, which is the spelling only when the
    // float holds the integer exactly (JSON has no leading zeros or "+").
    char exact[512];
    auto r = std::to_chars(exact, exact + sizeof exact, d, std::chars_format::fixed, 0);
    if (r.ec == std::errc() && std::string_view(exact, static_cast<std::size_t>(r.ptr - exact)) == spelled) {
      return Value::IntegerFloat(d);
    }
  }
  std::int64_t i = 0;
  if (auto [ptr, iec] = std::from_chars(first, last, i); iec == std::errc() && ptr == last) return Value(i);
  return Value::BigInteger(spelled);
}

// A number with a fraction or an exponent; nothing beyond the range of a
// float (one too small for it reads as zero).
std::optional<Value> FloatNumber(std::string_view spelled) {
  double d = 0;
  auto [end, ec] = std::from_chars(spelled.data(), spelled.data() + spelled.size(), d);
  if (ec == std::errc() && end == spelled.data() + spelled.size()) return Value(d);
  // Out of range either way: the slower reader tells overflow from underflow.
  auto parsed = util::ParseFloat(spelled);
  if (!parsed.ok()) return std::nullopt;
  return Value(parsed.value);
}

class Builder {
 public:
  explicit Builder(std::string_view data) : in_(data, static_cast<std::size_t>(kMaxNesting)) {}

  // The document's object into out, or why not. A syntax error anywhere
  // comes first, then a value that has no reading (a number beyond a
  // float's range), then a top-level value that is no object.
  Error Read(Table& out) {
    const Token top = in_.Peek();
    if (top != Token::kObject) {
      if (!in_.Skip() || !in_.End()) return in_.error();
      return std::string("top-level value is not an object");
    }
    if (!Build() || !in_.End()) return in_.error();
    if (unreadable_) return unreadable_;
    out = std::move(root_.table());
    return std::nullopt;
  }

  const util::json::Reader& reader() const { return in_; }

 private:
  struct Frame {
    Value container;
    std::string key;
  };

  // The value at the position, containers through an explicit stack so
  // that the depth costs no native stack.
  bool Build() {
    std::vector<Frame> stack;
    while (true) {
      // A value is due here.
      Value v;
      const Token token = in_.Peek();
      const std::size_t at = in_.offset();
      switch (token) {
        case Token::kObject:
        case Token::kArray: {
          const bool object = token == Token::kObject;
          bool more;
          if (!(object ? in_.OpenObject(&more) : in_.OpenArray(&more))) return false;
          // Built in place: a moved temporary frame trips GCC's
          // uninitialised-use warning on the value's variant.
          stack.emplace_back();
          stack.back().container = object ? Value(Table{}) : Value(List{});
          if (more) {
            if (object && !in_.Key(&stack.back().key)) return false;
            if (object) LowerAsciiInPlace(stack.back().key);
            continue;
          }
          v = std::move(stack.back().container);
          stack.pop_back();
          break;
        }
        case Token::kString: {
          std::string text;
          if (!in_.String(&text)) return false;
          v = Value(text);
          break;
        }
        case Token::kNumber: {
          std::string_view spelled;
          if (!in_.Number(&spelled)) return false;
          const bool whole = spelled.find_first_of(".eE") == std::string_view::npos;
          std::optional<Value> n = whole ? WholeNumber(spelled) : FloatNumber(spelled);
          if (n) {
            v = std::move(*n);
          } else if (!unreadable_) {
            unreadable_ = "number " + std::string(spelled.substr(0, 40)) + (spelled.size() > 40 ? "..." : "") +
                          " at offset " + std::to_string(at) + " is beyond the range of a 64-bit float";
          }
          break;
        }
        case Token::kTrue:
        case Token::kFalse: {
          const bool b = token == Token::kTrue;
          if (!in_.Literal(b ? "true" : "false")) return false;
          v = Value(b);
          break;
        }
        case Token::kNull:
          if (!in_.Literal("null")) return false;
          break;
        case Token::kEnd:
        case Token::kOther:
          return in_.ExpectedValue();
      }
      // A value is complete: put it in its container, and close those that
      // end here, until another value is due.
      while (true) {
        if (stack.empty()) {
          root_ = std::move(v);
          return true;
        }
        Frame& top = stack.back();
        bool more;
        if (top.container.is_table()) {
          top.container.table().insert_or_assign(std::move(top.key), std::move(v));
          top.key.clear();
          if (!in_.NextMember(&more)) return false;
          if (more) {
            if (!in_.Key(&top.key)) return false;
            LowerAsciiInPlace(top.key);
            break;
          }
        } else {
          top.container.list().push_back(std::move(v));
          if (!in_.NextElement(&more)) return false;
          if (more) break;
        }
        v = std::move(top.container);
        stack.pop_back();
      }
    }
  }

  util::json::Reader in_;
  Value root_;
  Error unreadable_;
};

}  // namespace

Error ParseJson(std::string_view data, Table& out, const ReadOptions& options) {
  Builder builder(data);
  Table parsed;
  if (Error err = builder.Read(parsed)) return err;
  if (options.must_round_trip && builder.reader().replaced()) {
    return "text at offset " + std::to_string(builder.reader().replaced_offset()) +
           " is not valid UTF-8 or is a lone surrogate escape; writing the file back would replace it with U+FFFD";
  }
  out = std::move(parsed);
  return std::nullopt;
}

}  // namespace sablefix::confstore
