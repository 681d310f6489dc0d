// JSON through the library's event interface: values are built directly,
// with lower-case keys, and a later key replaces an earlier one.
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/sablefix/confstore/codec.h"

namespace sablefix::confstore {
namespace {

// A JSON number without fraction or exponent, as spelled (an optional "-",
// then digits without leading zeros). Every JSON number reads as a 64-bit
// float, as the appliance's JSON does (so -get shows 1000000 as 1e+06),
// except where that would round: an integer a float cannot hold exactly
// keeps its digits, as a 64-bit integer or else a BigInteger.
Value WholeNumber(std::string_view spelled) {
  const char* first = spelled.data();
  const char* last = first + spelled.size();
  double d = 0;
  if (auto [ptr, ec] = std::from_chars(first, last, d); ec == std::errc() && ptr == last) {
    // The float's exact decimal value, which is the spelling only when the
    // float holds the integer exactly (JSON has no leading zeros or "+").
    char exact[512];
    auto r = std::to_chars(exact, exact + sizeof exact, d, std::chars_format::fixed, 0);
    if (r.ec == std::errc() && std::string_view(exact, static_cast<std::size_t>(r.ptr - exact)) == spelled) {
      return Value(d);
    }
  }
  std::int64_t i = 0;
  if (auto [ptr, ec] = std::from_chars(first, last, i); ec == std::errc() && ptr == last) return Value(i);
  return Value::BigInteger(std::string(spelled));
}

class Builder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return Put(Value()); }
  bool boolean(bool b) override { return Put(Value(b)); }
  // The library gives negative integers here and the others as unsigned;
  // so a zero here was spelled "-0", which as a float keeps its sign.
  bool number_integer(number_integer_t i) override {
    return Put(i == 0 ? Value(-0.0) : WholeNumber(std::to_string(i)));
  }
  bool number_unsigned(number_unsigned_t u) override { return Put(WholeNumber(std::to_string(u))); }
  bool number_float(number_float_t f, const string_t& spelled) override {
    // An integer beyond 64 bits comes here too.
    if (spelled.find_first_of(".eE") == string_t::npos) return Put(WholeNumber(spelled));
    return Put(Value(f));
  }
  bool string(string_t& s) override { return Put(Value(std::move(s))); }
  bool binary(binary_t&) override { return Fail("unexpected binary value"); }

  bool start_object(std::size_t) override { return Open(Value(Table{})); }
  bool key(string_t& k) override {
    stack_.back().key = ToLowerAscii(k);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(Value(List{})); }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    // Drop the library's "[json.exception.parse_error.N] " tag.
    std::string what = ex.what();
    if (!what.empty() && what[0] == '[') {
      auto end = what.find("] ");
      if (end != std::string::npos) what.erase(0, end + 2);
    }
    return Fail(std::move(what));
  }

  Error error;  // the first failure
  Value root;
  bool done = false;

 private:
  struct Frame {
    Value container;
    std::string key;
  };

  bool Fail(std::string message) {
    if (!error) error = std::move(message);
    return false;
  }

  bool Open(Value container) {
    if (static_cast<int>(stack_.size()) >= kMaxNesting) return Fail("nesting too deep");
    // Built in place: a moved temporary frame trips GCC's uninitialised-use
    // warning on the value's variant.
    stack_.emplace_back();
    stack_.back().container = std::move(container);
    return true;
  }

  bool Close() {
    Value done_value = std::move(stack_.back().container);
    stack_.pop_back();
    return Put(std::move(done_value));
  }

  bool Put(Value v) {
    if (stack_.empty()) {
      root = std::move(v);
      done = true;
      return true;
    }
    Frame& top = stack_.back();
    if (top.container.is_table()) {
      top.container.table().insert_or_assign(std::move(top.key), std::move(v));
      top.key.clear();
    } else {
      top.container.list().push_back(std::move(v));
    }
    return true;
  }

  std::vector<Frame> stack_;
};

}  // namespace

Error ParseJson(std::string_view data, Table& out) {
  Builder builder;
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(data.begin(), data.end(), &builder);
  } catch (const std::exception& ex) {
    return std::string(ex.what());
  }
  if (!ok || !builder.done) {
    return builder.error ? builder.error : Error("invalid JSON document");
  }
  if (!builder.root.is_table()) return std::string("top-level value is not an object");
  out = std::move(builder.root.table());
  return std::nullopt;
}

}  // namespace sablefix::confstore
