/*
 * Reads the cluster-IP exclusion file into a set of address texts, in two flavours that share one
 * reader and one decoder. ReadClusterFile queries the path's status and then reads it, keeping a
 * missing file apart from a status failure or a read failure. DecodeClusterFile tries the text as
 * a list of records, then as one record. getClusterIpsLogged logs every step, takes an empty path
 * or an empty file as an empty set and skips entries without an address. getClusterIpsTerse logs
 * little, returns errors as they come and inserts every entry's "IP", empty ones included.
 */
#include "common/tidewire/cluster.h"

#include <utility>

#include "common/tidewire/console.h"
#include "common/tidewire/records.h"
#include "platform/env.h"
#include "platform/file.h"

namespace tidewire {

namespace {

// The file as a list of records, or as one record; the second attempt's
// error when neither fits. Each takes the whole text.
Result<Records> DecodeClusterFile(const std::string& bytes) {
  auto list = DecodeRecordList(bytes, JsonExtent::kWholeText);
  if (!list.err) return list;
  // Reached only when the list reading fails. The error kept is this attempt's, not the list's, so
  // "[{\"IP\":5}]" reports "cannot read a JSON array as a record".
  auto one = DecodeOneRecord(bytes, JsonExtent::kWholeText);
  Result<Records> res;
  if (one.err) {
    res.err = std::move(one.err);
  } else {
    res.value.push_back(std::move(one.value));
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
  // A not-found status is no error: only the missing flag is set. Any other status failure is kept
  // in statErr, and the read is not attempted.
  if (auto err = platform::CurrentEnv().Stat(path, status)) {
    f.missing = platform::IsNotExist(err);
    if (!f.missing) f.statErr = err;
    return f;
  }
  // The read runs only after a successful status query. A path that passes it but cannot be read,
  // such as a directory, leaves its error in readErr.
  if (auto err = platform::CurrentEnv().ReadFile(path, f.bytes)) f.readErr = err;
  return f;
}

}  // namespace

Result<ClusterIpSet> getClusterIpsLogged(const std::string& path) {
  Result<ClusterIpSet> res;
  Logf("Fetching cluster IPs from: %s", path);
  // An empty path touches no file and gives an empty set with no error. getClusterIpsTerse has no
  // such check.
  if (path.empty()) {
    Logf("No cluster IPs file path provided, using empty cluster IPs set");
    return res;
  }
  ClusterFile file = ReadClusterFile(path);
  if (file.missing) {
    Logf("Cluster IPs file does not exist: %s (this is normal if no cluster IPs need to be excluded)", path);
    return res;
  }
  if (file.statErr) {
    Logf("Error accessing cluster IPs file %s: %s", path, *file.statErr);
    res.err = file.statErr;
    return res;
  }
  if (file.readErr) {
    Logf("Error reading cluster IPs file %s: %s", path, *file.readErr);
    res.err = file.readErr;
    return res;
  }
  // An empty file is an empty set here, but getClusterIpsTerse hands "" to the decoder and fails.
  // Text of only spaces is not empty and reaches the decoder.
  if (file.bytes.empty()) {
    Logf("Cluster IPs file is empty: %s", path);
    return res;
  }
  auto decoded = DecodeClusterFile(file.bytes);
  if (decoded.err) {
    Logf("Error parsing cluster IPs file %s as JSON: %s", path, *decoded.err);
    // The log line carries the decoder's bare message; the returned error wraps it with the path.
    res.err = Sprintf("invalid JSON format in cluster IPs file %s: %s", path.c_str(), decoded.err->c_str());
    return res;
  }
  for (size_t i = 0; i < decoded.value.size(); ++i) {
    std::string ip = Prop(decoded.value[i], "IP");
    // An entry with no "IP" key reads as empty, the same as "IP": "". Either kind is skipped, and
    // the warning names its position in the file.
    if (ip.empty()) {
      Logf("Warning: cluster IP entry %d missing 'IP' field or empty value", static_cast<int>(i));
      continue;
    }
    // The set drops duplicates. A repeated address is still logged as added each time it appears,
    // but it is counted once.
    res.value.insert(ip);
    Logf("Added cluster IP to exclusion set: %s", ip);
  }
  Logf("Loaded %d cluster IPs for exclusion", static_cast<int>(res.value.size()));
  return res;
}

Result<ClusterIpSet> getClusterIpsTerse(const std::string& path) {
  Result<ClusterIpSet> res;
  Logf("Fetching cluster IPs from, %s", path);
  ClusterFile file = ReadClusterFile(path);
  if (file.missing) {
    Logf("Cluster IPs file does not exist: %s", path);
    return res;
  }
  // The status failure takes precedence. Either error is returned unchanged and is not logged
  // here.
  if (file.statErr || file.readErr) {
    res.err = file.statErr ? file.statErr : file.readErr;
    return res;
  }
  auto decoded = DecodeClusterFile(file.bytes);
  if (decoded.err) {
    res.err = decoded.err;
    return res;
  }
  // There is no empty check, so an entry without an address adds "" to the set.
  for (const auto& r : decoded.value) res.value.insert(Prop(r, "IP"));
  return res;
}

}  // namespace tidewire
