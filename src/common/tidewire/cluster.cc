#include "common/tidewire/cluster.h"

#include <nlohmann/json.hpp>

#include "common/tidewire/console.h"
#include "platform/env.h"
#include "platform/file.h"

namespace tidewire {

namespace {

// Keys to texts; null values read as absent texts. Throws on another shape.
Record ToRecord(const nlohmann::json& obj) {
  Record r;
  if (obj.is_null()) return r;
  if (!obj.is_object()) throw std::runtime_error("cannot read a JSON " + std::string(obj.type_name()) + " as a record");
  for (const auto& [k, v] : obj.items()) {
    if (v.is_string()) {
      r[k] = v.get<std::string>();
    } else if (v.is_null()) {
      r[k] = "";
    } else {
      throw std::runtime_error("cannot read a JSON " + std::string(v.type_name()) + " as the text of key \"" +
                               console::Escaped(k) + "\"");
    }
  }
  return r;
}

// The file as a list of records, or as one record; the second attempt's
// error when neither fits.
Result<Records> DecodeClusterFile(const std::string& bytes) {
  Result<Records> res;
  try {
    auto doc = nlohmann::json::parse(bytes);
    if (doc.is_null()) return res;
    if (!doc.is_array()) throw std::runtime_error("not an array");
    for (const auto& item : doc) res.value.push_back(ToRecord(item));
    return res;
  } catch (const std::exception&) {
    res.value.clear();
  }
  try {
    auto doc = nlohmann::json::parse(bytes);
    if (doc.is_array()) throw std::runtime_error("cannot read a JSON array as a record");
    res.value.push_back(ToRecord(doc));
  } catch (const std::exception& e) {
    res.value.clear();
    res.err = e.what();
  }
  return res;
}

// The file's bytes, or which step failed: its status, or its reading. A
// missing file is neither.
struct ClusterFile {
  bool missing = false;
  Error statErr, readErr;
  std::string bytes;
};

ClusterFile ReadClusterFile(const std::string& path) {
  ClusterFile f;
  platform::FileStatus status;
  if (auto err = platform::CurrentEnv().Stat(path, status)) {
    f.missing = platform::IsNotExist(err);
    if (!f.missing) f.statErr = err;
    return f;
  }
  if (auto err = platform::CurrentEnv().ReadFile(path, f.bytes)) f.readErr = err;
  return f;
}

}  // namespace

Result<ClusterIpSet> getClusterIpsLogged(const std::string& path) {
  Result<ClusterIpSet> res;
  Logf("Fetching cluster IPs from: %s", path.c_str());
  if (path.empty()) {
    Logf("No cluster IPs file path provided, using empty cluster IPs set");
    return res;
  }
  ClusterFile file = ReadClusterFile(path);
  if (file.missing) {
    Logf("Cluster IPs file does not exist: %s (this is normal if no cluster IPs need to be excluded)", path.c_str());
    return res;
  }
  if (file.statErr) {
    Logf("Error accessing cluster IPs file %s: %s", path.c_str(), file.statErr->c_str());
    res.err = file.statErr;
    return res;
  }
  if (file.readErr) {
    Logf("Error reading cluster IPs file %s: %s", path.c_str(), file.readErr->c_str());
    res.err = file.readErr;
    return res;
  }
  if (file.bytes.empty()) {
    Logf("Cluster IPs file is empty: %s", path.c_str());
    return res;
  }
  auto decoded = DecodeClusterFile(file.bytes);
  if (decoded.err) {
    Logf("Error parsing cluster IPs file %s as JSON: %s", path.c_str(), decoded.err->c_str());
    res.err = Textf("invalid JSON format in cluster IPs file %s: %s", path.c_str(), decoded.err->c_str());
    return res;
  }
  for (size_t i = 0; i < decoded.value.size(); ++i) {
    std::string ip = Prop(decoded.value[i], "IP");
    if (ip.empty()) {
      Logf("Warning: cluster IP entry %d missing 'IP' field or empty value", static_cast<int>(i));
      continue;
    }
    res.value.insert(ip);
    Logf("Added cluster IP to exclusion set: %s", ip.c_str());
  }
  Logf("Loaded %d cluster IPs for exclusion", static_cast<int>(res.value.size()));
  return res;
}

Result<ClusterIpSet> getClusterIpsTerse(const std::string& path) {
  Result<ClusterIpSet> res;
  Logf("Fetching cluster IPs from, %s", path.c_str());
  ClusterFile file = ReadClusterFile(path);
  if (file.missing) {
    Logf("Cluster IPs file does not exist: %s", path.c_str());
    return res;
  }
  if (file.statErr || file.readErr) {
    res.err = file.statErr ? file.statErr : file.readErr;
    return res;
  }
  auto decoded = DecodeClusterFile(file.bytes);
  if (decoded.err) {
    res.err = decoded.err;
    return res;
  }
  for (const auto& r : decoded.value) res.value.insert(Prop(r, "IP"));
  return res;
}

}  // namespace tidewire
