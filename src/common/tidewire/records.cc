#include "common/tidewire/records.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/env.h"

namespace tidewire {

namespace {
std::string KindName(const nlohmann::json& v) { return v.type_name(); }
}  // namespace

Result<Records> DecodeRecords(std::string_view bytes) {
  Result<Records> res;
  nlohmann::json doc;
  try {
    // Stream extraction reads one value and leaves what follows unread.
    std::istringstream in{std::string(bytes)};
    in >> doc;
  } catch (const nlohmann::json::exception& e) {
    res.err = std::string("decode records: ") + e.what();
    return res;
  }
  if (doc.is_null()) return res;
  if (!doc.is_array()) {
    res.err = "decode records: cannot read a JSON " + KindName(doc) + " as a list of records";
    return res;
  }
  for (const auto& item : doc) {
    Record r;
    if (!item.is_null()) {
      if (!item.is_object()) {
        res.err = "decode records: cannot read a JSON " + KindName(item) + " as a record";
        res.value.clear();
        return res;
      }
      for (const auto& [k, v] : item.items()) {
        if (v.is_null()) {
          r[k] = "";
        } else if (v.is_string()) {
          r[k] = v.get<std::string>();
        } else {
          res.err = "decode records: cannot read a JSON " + KindName(v) + " as the text of key \"" + k + "\"";
          res.value.clear();
          return res;
        }
      }
    }
    res.value.push_back(std::move(r));
  }
  return res;
}

Result<Records> ReadRecordsFile(const std::string& path) {
  std::string bytes;
  if (auto err = platform::CurrentEnv().ReadFile(path, bytes)) return {{}, err};
  return DecodeRecords(bytes);
}

}  // namespace tidewire
