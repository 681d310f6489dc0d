// YAML through libyaml's event parser. Plain scalars are resolved by the core
// schema; anchors are copied at each alias, under a budget so a small file
// cannot expand into an enormous tree. Only the first document is read.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <yaml.h>

#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/confstore/key_map.h"
#include "tools/sablefix/confstore/read_yaml_fast.h"
#include "tools/sablefix/confstore/yaml_scalar.h"
#include "util/textconv.h"

namespace sablefix::confstore {
namespace {

// ResolveScalar strips this prefix from a tag to get the core type name, such as "int" from the
// full integer tag.
constexpr std::string_view kTagPrefix = "tag:yaml.org,2002:";
// Nodes and text bytes copied for anchors and aliases, on top of the
// document's own: a few aliases of one long text cost as much as many nodes.
constexpr std::size_t kCopyNodeBudget = 1'000'000;
// 4u << 20 is 4,194,304 bytes, checked alongside the node budget; whichever is crossed first fails
// the read.
constexpr std::size_t kCopyByteBudget = 4u << 20;

// Empty input returns false, so a lone sign such as "-" never counts as an integer.
bool IsDigits(std::string_view s, bool (*ok)(char)) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!ok(c)) return false;
  }
  return true;
}
bool IsDec(char c) { return c >= '0' && c <= '9'; }
bool IsOct(char c) { return c >= '0' && c <= '7'; }
bool IsHex(char c) {
  return IsDec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool IsCoreFloat(std::string_view s) {
  // Tracing the grammar: "1." and ".5" pass, "." fails the digit check, "1e" fails for lack of
  // exponent digits, and "1e3x" fails because text is left over.
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && IsDec(s[i])) ++i, ++int_digits;
  bool dot = false;
  if (i < s.size() && s[i] == '.') {
    dot = true;
    ++i;
    while (i < s.size() && IsDec(s[i])) ++i, ++frac_digits;
  }
  if (int_digits == 0 && (!dot || frac_digits == 0)) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && IsDec(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

// The order of checks decides the type: null and bool words first, then decimal integers, 0x/0o
// integers, floats, signed or unsigned .inf, .nan, and otherwise text.
Value ResolveYamlPlain(std::string_view s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return Value();
  if (s == "true" || s == "True" || s == "TRUE") return Value(true);
  if (s == "false" || s == "False" || s == "FALSE") return Value(false);
  char c = s[0];
  // Anything not starting with a digit, sign or dot cannot be a number, infinity or NaN, so "yes"
  // or "on" stay text.
  if (!IsDec(c) && c != '-' && c != '+' && c != '.') return Value(s);

  // The sign is dropped only for the digit check; ParseInt still sees the signed text, so "-12"
  // gives -12.
  std::string_view unsigned_part = s;
  if (c == '-' || c == '+') unsigned_part.remove_prefix(1);
  if (IsDigits(unsigned_part, IsDec)) {
    auto r = util::ParseInt(s, 10, 64);
    if (r.ok()) return Value(r.value);
    // Too large for 64 bits: keep every digit.
    return Value::BigInteger(std::string(c == '+' ? s.substr(1) : s));
  }
  // Only an unsigned, lowercase prefix qualifies: "0x1F" gives 31 and "0o17" gives 15, while
  // "0X1F" falls through and ends up as text.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o')) {
    bool hex = s[1] == 'x';
    if (IsDigits(s.substr(2), hex ? IsHex : IsOct)) {
      auto r = util::ParseInt(s.substr(2), hex ? 16 : 8, 64);
      if (r.ok()) return Value(r.value);
      // A hex or octal value too large for 64 bits keeps its written text, unlike decimal digits,
      // which become a BigInteger.
      return Value(s);
    }
  }
  // Integers were caught above, so this branch sees forms like "1.5", ".5" or "1e3" (1000.0).
  if (IsCoreFloat(s)) {
    auto f = util::ParseFloat(s);
    return Value(f.value);
  }
  std::string_view rest = s;
  bool negative = false;
  if (rest[0] == '-' || rest[0] == '+') {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") {
    double inf = std::numeric_limits<double>::infinity();
    return Value(negative ? -inf : inf);
  }
  // Unlike .inf this compares the whole string, so a signed "+.nan" reaches the last line and
  // stays text.
  if (s == ".nan" || s == ".NaN" || s == ".NAN") {
    return Value(std::numeric_limits<double>::quiet_NaN());
  }
  return Value(s);
}

namespace {

// Untagged plain scalars are resolved by the core schema, while quoted or block ones stay text; a
// core tag on null, bool, int or float resolves even quoted text, so !!int "12" gives 12.
Value ResolveScalar(const yaml_event_t& e) {
  std::string_view text(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
  std::string_view tag = e.data.scalar.tag ? reinterpret_cast<const char*>(e.data.scalar.tag) : "";
  bool plain = e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
  if (tag.empty()) return plain ? ResolveYamlPlain(text) : Value(text);
  if (tag.substr(0, kTagPrefix.size()) == kTagPrefix) {
    std::string_view name = tag.substr(kTagPrefix.size());
    if (name == "null" || name == "bool" || name == "int" || name == "float") {
      return ResolveYamlPlain(text);
    }
    return Value(text);  // str, binary, timestamp and the rest
  }
  // "!" forces a text; application tags carry no meaning here.
  if (tag == "!") return Value(text);
  // Any other tag is handled as if there were none.
  return plain ? ResolveYamlPlain(text) : Value(text);
}

// Receives libyaml events in order and keeps a stack of open collections; every finished node goes
// through Put into its parent, or becomes the root, and anchored nodes are stored with their copy
// cost.
class Builder {
 public:
  Error Event(const yaml_event_t& e) {
    switch (e.type) {
      case YAML_SCALAR_EVENT: {
        std::string raw(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length);
        bool merge = false;
        // "<<" is a merge key only in key position and only plain and untagged or explicitly
        // merge-tagged; a quoted "<<" is an ordinary key.
        if (ExpectingKey()) {
          std::string_view tag =
              e.data.scalar.tag ? reinterpret_cast<const char*>(e.data.scalar.tag) : "";
          merge = raw == "<<" && ((e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE && tag.empty()) ||
                                  tag == "tag:yaml.org,2002:merge");
        }
        // A scalar costs one node plus its text length, so "abc" is {1, 3}.
        return Put(ResolveScalar(e), {1, raw.size()}, &raw, merge, Anchor(e.data.scalar.anchor));
      }
      case YAML_SEQUENCE_START_EVENT:
        return Open(false, Anchor(e.data.sequence_start.anchor));
      case YAML_MAPPING_START_EVENT:
        return Open(true, Anchor(e.data.mapping_start.anchor));
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        return Close();
      // Each alias is charged the anchored node's recorded size before its stored value is passed
      // to Put, which takes it by value.
      case YAML_ALIAS_EVENT: {
        std::string name = Anchor(e.data.alias.anchor);
        const Node* node = anchors_.find(name);
        if (!node) return "unknown anchor '" + name + "' referenced";
        if (Error err = Charge(node->size)) return err;
        return Put(node->value, node->size, nullptr, false, {});
      }
      // Stream and document start and end events carry nothing to build.
      default:
        return std::nullopt;
    }
  }

  // Set once a top-level node completes, telling an empty document apart from one holding a value.
  bool has_root = false;
  Value root;
  std::size_t lookup_steps() const { return anchors_.steps(); }

 private:
  // What copying a node costs.
  struct Size {
    std::size_t nodes = 0;
    std::size_t bytes = 0;
  };
  struct Node {
    Value value;
    Size size;
  };
  // Size starts at one node for the collection itself and grows with each child Put into it.
  struct Frame {
    Value container;
    std::string anchor;
    Size size{1, 0};
    // Mappings: the key waiting for its value, and "<<" sources.
    bool have_key = false;
    // Set when the waiting key is a merge key, so the next value goes to merges instead of the
    // table.
    bool merge_pending = false;
    std::string key;
    List merges;
  };

  static std::string Anchor(const yaml_char_t* a) {
    return a ? std::string(reinterpret_cast<const char*>(a)) : std::string();
  }

  bool ExpectingKey() const {
    return !stack_.empty() && stack_.back().container.is_table() && !stack_.back().have_key;
  }

  Error Open(bool mapping, std::string anchor) {
    if (static_cast<int>(stack_.size()) >= kMaxNesting) return std::string("nesting too deep");
    Frame f;
    f.container = mapping ? Value(Table{}) : Value(List{});
    f.anchor = std::move(anchor);
    stack_.push_back(std::move(f));
    return std::nullopt;
  }

  // Merges are applied at close, once all of the mapping's own keys are known; with {a: 1, <<: {a:
  // 2, b: 3}} the result is a: 1, b: 3, because try_emplace never overwrites.
  Error Close() {
    Frame f = std::move(stack_.back());
    stack_.pop_back();
    if (f.container.is_table()) {
      // Keys of the mapping itself win over merged ones, earlier sources
      // over later ones.
      Table& table = f.container.table();
      for (Value& source : f.merges) {
        if (source.is_table()) {
          for (auto& [k, v] : source.table()) table.try_emplace(k, std::move(v));
        } else if (source.is_list()) {
          for (Value& item : source.list()) {
            if (!item.is_table()) {
              return std::string("map merge requires map or sequence of maps as the value");
            }
            for (auto& [k, v] : item.table()) table.try_emplace(k, std::move(v));
          }
        } else {
          return std::string("map merge requires map or sequence of maps as the value");
        }
      }
    }
    // The anchor is registered only now, so an alias to a collection copies it finished, with
    // merges applied.
    return Put(std::move(f.container), f.size, nullptr, false, std::move(f.anchor));
  }

  // Totals accumulate over the whole read: both defining an anchor and each alias to it add that
  // node's size.
  Error Charge(Size size) {
    copied_.nodes += size.nodes;
    copied_.bytes += size.bytes;
    if (copied_.nodes > kCopyNodeBudget || copied_.bytes > kCopyByteBudget) {
      return std::string("document contains excessive aliasing");
    }
    return std::nullopt;
  }

  Error Put(Value v, Size size, const std::string* raw, bool merge_key, std::string anchor) {
    // insert_or_assign lets a redefined anchor replace the earlier one for later aliases.
    if (!anchor.empty()) {
      if (Error err = Charge(size)) return err;
      anchors_.insert_or_assign(anchor, Node{v, size});
    }
    if (stack_.empty()) {
      root = std::move(v);
      has_root = true;
      return std::nullopt;
    }
    Frame& top = stack_.back();
    // Adding every child's size to its parent makes an anchored collection's cost cover all its
    // descendants: {a: x} totals {3, 2}.
    top.size.nodes += size.nodes;
    top.size.bytes += size.bytes;
    if (top.container.is_list()) {
      top.container.list().push_back(std::move(v));
      return std::nullopt;
    }
    // Keys are lowercased; a scalar key uses its raw text, so "True" becomes the key "true" rather
    // than a bool.
    if (!top.have_key) {
      top.have_key = true;
      top.merge_pending = merge_key;
      // A key is a name: scalars keep the text as written, other nodes
      // take their plain text form.
      top.key = ToLowerAscii(raw ? *raw : (v.is_text() ? v.text() : FormatValue(v)));
      return std::nullopt;
    }
    top.have_key = false;
    if (top.merge_pending) {
      top.merges.push_back(std::move(v));
    } else {
      // A repeated key replaces the earlier value.
      top.container.table().insert_or_assign(std::move(top.key), std::move(v));
    }
    top.key.clear();
    return std::nullopt;
  }

  std::vector<Frame> stack_;
  KeyMap<Node> anchors_;
  Size copied_;
};

std::string Mark(const yaml_mark_t& m) {
  // libyaml marks count from zero, so one is added for the message.
  return "line " + std::to_string(m.line + 1) + ", column " + std::to_string(m.column + 1);
}

std::string ParserMessage(const yaml_parser_t& p) {
  std::string problem = p.problem ? p.problem : "unknown error";
  if (p.error == YAML_MEMORY_ERROR) return "out of memory";
  // Reader errors come from decoding the input bytes and are reported by byte offset rather than
  // by line and column.
  if (p.error == YAML_READER_ERROR) {
    return problem + " at byte offset " + std::to_string(p.problem_offset);
  }
  std::string msg = Mark(p.problem_mark) + ": " + problem;
  if (p.context) msg += std::string(" (") + p.context + " at " + Mark(p.context_mark) + ")";
  return msg;
}

}  // namespace

Error ParseYamlEvents(std::string_view data, Table& out, ReadInfo* info) {
  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser)) return std::string("out of memory");
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(data.data()),
                               data.size());
  Builder builder;
  Error err;
  // Reading stops at the first error or at the end of the first document; later documents are not
  // built.
  for (bool done = false; !done && !err;) {
    yaml_event_t event;
    if (!yaml_parser_parse(&parser, &event)) {
      err = ParserMessage(parser);
      break;
    }
    const yaml_event_type_t type = event.type;
    done = type == YAML_STREAM_END_EVENT || type == YAML_DOCUMENT_END_EVENT;
    err = builder.Event(event);
    yaml_event_delete(&event);
    // The peek happens only when info is wanted; a parse failure after the first document still
    // counts as another document.
    if (done && !err && info && type == YAML_DOCUMENT_END_EVENT) {
      // Anything but the stream's end is another document, whole or not.
      yaml_event_t next;
      if (!yaml_parser_parse(&parser, &next)) {
        info->more_documents = true;
      } else {
        info->more_documents = next.type != YAML_STREAM_END_EVENT;
        yaml_event_delete(&next);
      }
    }
  }
  yaml_parser_delete(&parser);
  if (info) info->lookup_steps += builder.lookup_steps();
  if (err) return err;
  // An empty document or a null top level gives an empty table without an error.
  if (!builder.has_root || builder.root.is_nil()) {
    out.clear();
    return std::nullopt;
  }
  if (!builder.root.is_table()) return std::string("top-level value is not a mapping");
  out = std::move(builder.root.table());
  return std::nullopt;
}

Error ParseYaml(std::string_view data, Table& out, ReadInfo* info) {
  // ParseYamlFast writes out only when it succeeds, so a declined fast read leaves out untouched
  // and the event parser reads the same data from the beginning.
  if (ParseYamlFast(data, out, info)) return std::nullopt;
  return ParseYamlEvents(data, out, info);
}

}  // namespace sablefix::confstore
