/*
 * Reads a prep-config file through the platform environment and decodes it as JSON into a
 * PrepConfig. A read or decode failure is logged and becomes a caller-owned error record that
 * names the path. The same key table drives writing the record back out.
 */
#include "common/customizevm/prepconf.h"

#include "common/errcode/catalogue.h"
#include "marlog/marlog.h"
#include "platform/env.h"

namespace customizevm {

PrepConfResult GetPrepConfFromFile(const std::string& confFilePath) {
  PrepConfResult result;
  std::string bytes;
  if (const util::Error readError = platform::CurrentEnv().ReadFile(confFilePath, bytes)) {
    marlog::Errorln{*readError};
    result.ec = errcode::NewGeneratePrepConfFromFileFailedError(confFilePath);
    return result;
  }
  models::Decoded<PrepConfig> decoded = DecodePrepConfig(bytes);
  // The value is kept even when decoding fails, so a type mismatch still returns what matched,
  // with ec set beside it.
  result.prepConf = std::move(decoded.value);
  if (decoded.error) {
    marlog::Errorln{*decoded.error};
    result.ec = errcode::NewGeneratePrepConfFromFileFailedError(confFilePath);
  }
  return result;
}

models::Decoded<PrepConfig> DecodePrepConfig(std::string_view bytes) {
  return models::DecodeJSON<PrepConfig>(bytes);
}

std::string GetCidrIp(std::string_view ip, std::int32_t prefixLength) {
  return std::string(ip) + "/" + std::to_string(prefixLength);
}

void WriteJSON(models::JSONWriter& w, const PrepConfig& r) {
  w.BeginObject();
  w.Key(kPrepConfigKeys[0]);
  models::WriteJSON(w, r.CustomizedNicsInfo);
  w.Key(kPrepConfigKeys[1]);
  w.String(r.Version);
  w.EndObject();
}

bool DecodeMembers(models::JSONDecoder& d, PrepConfig& r) {
  return d.Members(kPrepConfigKeys, [&](std::size_t field) {
    // The callback gets the index of each key found in kPrepConfigKeys: 0 is customized_nics_info
    // and any other index is version.
    return field == 0 ? d.OptRecord(r.CustomizedNicsInfo) : d.Text(r.Version);
  });
}

}  // namespace customizevm
