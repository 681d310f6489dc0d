#include "common/tidewire/records.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/env.h"
#include "util/strformat.h"
#include "util/utf8.h"

namespace tidewire {

namespace {
std::string KindName(const nlohmann::json& v) { return v.type_name(); }
}  // namespace

Result<Records> DecodeRecords(std::string_view bytes) {
  Result<Records> res;
  nlohmann::json doc;
  try {
    // Stream extraction reads one value and leaves what follows unread.
    // Each byte that is not UTF-8 reads as U+FFFD, as the appliance's JSON
    // decoding takes it, rather than failing the whole file.
    std::istringstream in{util::utf8::Valid(bytes)};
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
          // The key is the file's: it goes into the text escaped, as the log shows values.
          res.err = "decode records: cannot read a JSON " + KindName(v) + " as the text of key \"" +
                    util::EscapeControl(k) + "\"";
          res.value.clear();
          return res;
        }
      }
    }
    res.value.push_back(std::move(r));
  }
  return res;
}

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

Result<Records> ReadRecordsFile(const std::string& path) {
  std::string bytes;
  if (auto err = platform::CurrentEnv().ReadFile(path, bytes)) return {{}, err};
  return DecodeRecords(bytes);
}

}  // namespace tidewire
