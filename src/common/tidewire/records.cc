#include "common/tidewire/records.h"

#include <utility>

#include "platform/env.h"
#include "util/json_reader.h"
#include "util/strformat.h"

namespace tidewire {

namespace {

using util::json::Token;

// Reads records off a JSON value. A value of the wrong kind is noted (the
// first one) and stepped over, so that a syntax error further on in the
// value still wins: the text is checked whole before its shape counts.
class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes) : in_(bytes) {}

  // Hands each record of the list to push as it is read.
  template <typename Push>
  bool List(Push push) {
    const Token t = in_.Peek();
    if (t == Token::kNull) return in_.Literal("null");
    if (t == Token::kEnd || t == Token::kOther) return in_.ExpectedValue();
    if (t != Token::kArray) return Wrong(t, "a list of records");
    bool more;
    if (!in_.OpenArray(&more)) return false;
    while (more) {
      Record r;
      if (!One(r)) return false;
      push(std::move(r));
      if (!in_.NextElement(&more)) return false;
    }
    return true;
  }

  bool One(Record& out) {
    const Token t = in_.Peek();
    if (t == Token::kNull) return in_.Literal("null");
    if (t == Token::kEnd || t == Token::kOther) return in_.ExpectedValue();
    if (t != Token::kObject) return Wrong(t, "a record");
    bool more;
    if (!in_.OpenObject(&more)) return false;
    std::string key;
    while (more) {
      if (!in_.Key(&key)) return false;
      const Token v = in_.Peek();
      bool ok;
      if (v == Token::kString) {
        ok = in_.String(&out[key]);
      } else if (v == Token::kNull) {
        out[key].clear();
        ok = in_.Literal("null");
      } else if (v == Token::kEnd || v == Token::kOther) {
        ok = in_.ExpectedValue();
      } else {
        // The key is the file's: it goes into the text escaped, as the log shows values.
        ok = Wrong(v, "the text of key \"" + util::EscapeControl(key) + "\"");
      }
      if (!ok || !in_.NextMember(&more)) return false;
    }
    return true;
  }

  // After the value: whether the extent holds nothing else that is wrong;
  // then the error, if any.
  Error Finish(bool read, JsonExtent extent) {
    if (read && extent == JsonExtent::kWholeText) read = in_.End();
    if (!read) return in_.error();
    return wrong_;
  }

 private:
  bool Wrong(Token t, const std::string& as) {
    if (!wrong_) wrong_ = "cannot read a JSON " + std::string(util::json::TokenName(t)) + " as " + as;
    return in_.Skip();
  }

  util::json::Reader in_;
  Error wrong_;
};

// The list's records, each as decode makes it of the record read; on a
// failure none.
template <typename T, typename Decode>
Result<std::vector<T>> DecodeList(std::string_view bytes, JsonExtent extent, Decode decode) {
  Result<std::vector<T>> res;
  RecordReader reader(bytes);
  const bool read = reader.List([&](Record&& r) { res.value.push_back(decode(std::move(r))); });
  if ((res.err = reader.Finish(read, extent))) res.value.clear();
  return res;
}

// A dump file's bytes as DecodeRecords reads them, each record as decode
// makes it.
template <typename T, typename Decode>
Result<std::vector<T>> DecodeDump(std::string_view bytes, Decode decode) {
  Result<std::vector<T>> res = DecodeList<T>(bytes, JsonExtent::kFirstValue, decode);
  if (res.err) res.err = "decode records: " + *res.err;
  return res;
}

// The whole file at path, read through the current Env, as DecodeDump
// decodes it; read failures are returned unchanged.
template <typename T, typename Decode>
Result<std::vector<T>> ReadDump(const std::string& path, Decode decode) {
  std::string bytes;
  if (Error err = platform::CurrentEnv().ReadFile(path, bytes)) return {{}, err};
  return DecodeDump<T>(bytes, decode);
}

Record AsRead(Record&& r) { return std::move(r); }

}  // namespace

Result<Records> DecodeRecordList(std::string_view bytes, JsonExtent extent) {
  return DecodeList<Record>(bytes, extent, AsRead);
}

Result<Record> DecodeOneRecord(std::string_view bytes, JsonExtent extent) {
  Result<Record> res;
  RecordReader reader(bytes);
  const bool read = reader.One(res.value);
  if ((res.err = reader.Finish(read, extent))) res.value.clear();
  return res;
}

Result<Records> DecodeRecords(std::string_view bytes) { return DecodeDump<Record>(bytes, AsRead); }

std::string EncodeRecords(const Records& records, util::json::StringStyle style) {
  style.escape_bad_bytes = true;
  if (records.empty()) return "[]\n";
  std::string out = "[\n";
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    if (r.empty()) {
      out += "    {}";
    } else {
      out += "    {\n";
      size_t k = 0;
      // std::map keeps its keys in byte order already.
      for (const auto& [key, value] : r) {
        out += "        ";
        util::json::AppendString(out, key, style);
        out += ": ";
        util::json::AppendString(out, value, style);
        out += ++k < r.size() ? ",\n" : "\n";
      }
      out += "    }";
    }
    out += i + 1 < records.size() ? ",\n" : "\n";
  }
  return out + "]\n";
}

Error WriteRecordsFile(const std::string& path, const Records& records, util::json::StringStyle style) {
  return platform::CurrentEnv().WriteFileAtomic(path, EncodeRecords(records, style), 0644);
}

namespace {

constexpr RecordKey<Ipv6Record> kIpv6Keys[] = {
    {"DNS", &Ipv6Record::DNS},
    {"IPv6address", &Ipv6Record::IPv6address},
    {"InterfaceIndex", &Ipv6Record::InterfaceIndex},
    {"MACAddress", &Ipv6Record::MACAddress},
};

template <typename R, std::size_t N>
R DecodeKeys(const Record& r, const RecordKey<R> (&keys)[N]) {
  R out;
  for (const auto& k : keys) {
    if (auto it = r.find(k.name); it != r.end()) out.*k.field = it->second;
  }
  return out;
}

template <typename R, std::size_t N>
Record EncodeKeys(const R& r, const RecordKey<R> (&keys)[N]) {
  Record out;
  for (const auto& k : keys) {
    if (const auto& value = r.*k.field) out[k.name] = *value;
  }
  return out;
}

}  // namespace

Ipv6Record DecodeIpv6(const Record& r) { return DecodeKeys(r, kIpv6Keys); }
Record EncodeIpv6(const Ipv6Record& r) { return EncodeKeys(r, kIpv6Keys); }
RouteRecord DecodeRoute(const Record& r) { return DecodeKeys(r, kRouteKeys); }
Record EncodeRoute(const RouteRecord& r) { return EncodeKeys(r, kRouteKeys); }

const std::vector<std::string>& RouteKeys() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& k : kRouteKeys) out.emplace_back(k.name);
    return out;
  }();
  return names;
}

Result<AdapterRecords> ReadNicDump(const std::string& path) {
  return ReadDump<AdapterRecord>(path, [](Record&& r) { return AdapterRecord(std::move(r)); });
}

Result<std::vector<Ipv6Record>> ReadIpv6Dump(const std::string& path) {
  return ReadDump<Ipv6Record>(path, DecodeIpv6);
}

Result<std::vector<RouteRecord>> ReadRouteDump(const std::string& path) {
  return ReadDump<RouteRecord>(path, DecodeRoute);
}

}  // namespace tidewire
