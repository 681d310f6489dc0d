// The tools' JSON record files (NIC, IPv6 and route dumps): one writer and
// one reader for all three, and the typed records the dumps decode into.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/tidewire/nic.h"
#include "util/json_text.h"

namespace tidewire {

// How much of the bytes a reading takes: the dumps' first JSON value (what
// follows it is not read), or the cluster file's whole text (only white
// space may follow the value).
enum class JsonExtent { kFirstValue, kWholeText };

// The bytes as a list of records with text values, by the program's JSON
// rules (util/json_reader.h: a byte that is not UTF-8 or a lone surrogate
// escape reads as U+FFFD). null in place of the list reads as an empty
// list, in place of a record as a record without keys, in place of a value
// as the empty text. Any other shape is a decode error, and so is empty
// input; a syntax error anywhere in the value wins over a wrong shape.
Result<Records> DecodeRecordList(std::string_view bytes, JsonExtent extent);
// The same for bytes that hold one record.
Result<Record> DecodeOneRecord(std::string_view bytes, JsonExtent extent);

// A dump file's bytes: DecodeRecordList of the first value, its error
// prefixed with "decode records: ".
Result<Records> DecodeRecords(std::string_view bytes);

// A dump record's text under one key, or none while the record lacks the
// key: std::optional<std::string>'s interface as the records use it, in one
// pointer. A record without keys then costs a pointer a key, where a
// std::optional<std::string> takes 40 bytes: a broken or hostile dump of
// millions of empty records must not need gigabytes. Copies are deep.
class OptionalText {
 public:
  OptionalText() = default;
  OptionalText(std::nullopt_t) {}
  OptionalText(std::string text) : text_(std::make_unique<std::string>(std::move(text))) {}
  OptionalText(const OptionalText& other) : text_(other ? std::make_unique<std::string>(*other) : nullptr) {}
  OptionalText& operator=(const OptionalText& other) {
    if (this != &other) *this = OptionalText(other);
    return *this;
  }
  OptionalText(OptionalText&&) noexcept = default;
  OptionalText& operator=(OptionalText&&) noexcept = default;
  OptionalText& operator=(std::string text) {
    emplace(std::move(text));
    return *this;
  }

  std::string& emplace(std::string text) {
    text_ = std::make_unique<std::string>(std::move(text));
    return *text_;
  }
  bool has_value() const { return text_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const std::string& operator*() const { return *text_; }
  std::string& operator*() { return *text_; }
  const std::string* operator->() const { return text_.get(); }
  std::string value_or(std::string fallback) const { return text_ ? *text_ : std::move(fallback); }

  friend bool operator==(const OptionalText& a, const OptionalText& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
  }
  friend bool operator==(const OptionalText& a, std::nullopt_t) { return !a; }
  friend bool operator==(const OptionalText& a, const std::string& b) { return a && *a == b; }
  friend bool operator==(const OptionalText& a, const char* b) { return a && *a == b; }

 private:
  std::unique_ptr<std::string> text_;
};

// One interface's manual IPv6 configuration, as the IPv6 dump holds it. A
// key may be absent: the dump writes none for an interface that no adapter
// record has, and the printouts tell absent from empty.
struct Ipv6Record {
  OptionalText DNS, IPv6address, InterfaceIndex, MACAddress;
  bool operator==(const Ipv6Record&) const = default;
};

// One persistent route, as the route dump holds it; keys may be absent as
// above. ipaddress and macaddress only show in the restore's printout.
struct RouteRecord {
  OptionalText network, gateway, metric, ipaddress, macaddress, interfaceindex;
  bool operator==(const RouteRecord&) const = default;
};

// A key of a dump's records and the field it is decoded into.
template <typename R>
struct RecordKey {
  const char* name;
  OptionalText R::*field;
};

// The route dump's keys, in the order the route restore prints them.
inline constexpr RecordKey<RouteRecord> kRouteKeys[] = {
    {"network", &RouteRecord::network},       {"gateway", &RouteRecord::gateway},
    {"metric", &RouteRecord::metric},         {"ipaddress", &RouteRecord::ipaddress},
    {"macaddress", &RouteRecord::macaddress}, {"interfaceindex", &RouteRecord::interfaceindex},
};
// Their names, in that order.
const std::vector<std::string>& RouteKeys();

// Between a dump's record and its typed form: known keys only, absent keys
// stay absent.
Ipv6Record DecodeIpv6(const Record& r);
Record EncodeIpv6(const Ipv6Record& r);
RouteRecord DecodeRoute(const Record& r);
Record EncodeRoute(const RouteRecord& r);

// The whole dump file at path, read through the current Env and decoded as
// DecodeRecords decodes it, each record into its typed form as it is read:
// no list of plain records is held beside the typed one. Read and decode
// failures are returned unchanged, with an empty list.
Result<AdapterRecords> ReadNicDump(const std::string& path);
Result<std::vector<Ipv6Record>> ReadIpv6Dump(const std::string& path);
Result<std::vector<RouteRecord>> ReadRouteDump(const std::string& path);

// The list as a dump file holds it: an array of objects indented by four
// blanks per level, keys in byte order, every value a string, a line feed
// at the end; "[]" for no records and "{}" for a record without keys.
// style says how \b and \f are written; bytes that are not UTF-8 are
// always escaped as \ufffd.
std::string EncodeRecords(const Records& records, util::json::StringStyle style);

// Replaces the file at path with the encoded list: a crash or a full disk
// leaves the old file or the new one, never a part. A new file is writable.
Error WriteRecordsFile(const std::string& path, const Records& records, util::json::StringStyle style);

}  // namespace tidewire
