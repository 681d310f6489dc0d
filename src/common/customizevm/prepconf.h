// The prep-config file: the customised IP configuration of a migrated VM's
// network adapters, handed to the programs by its path.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/errcode/errcode.h"
#include "mgmtserver/models/json_decoder.h"
#include "mgmtserver/models/json_writer.h"
#include "mgmtserver/models/vm_customized_nics.h"

namespace customizevm {

// For the writers of the file; the readers here do not use them.
inline constexpr std::uint32_t PrepConfFilePermission = 0644;
inline constexpr std::uint32_t PrepConfDirPermission = 0755;
inline constexpr std::chrono::seconds PrepConfDirTimeout{30};

// The document's top level.
struct PrepConfig {
  std::optional<models::VMCustomizedNicsInfo> CustomizedNicsInfo;
  std::string Version;  // carried, never interpreted

  bool operator==(const PrepConfig&) const = default;
};

inline constexpr std::array<std::string_view, 2> kPrepConfigKeys = {"customized_nics_info",
                                                                    "version"};

struct PrepConfResult {
  // Absent when the document is null, and after any failure but a type
  // mismatch, which leaves what did match.
  std::optional<PrepConfig> prepConf;
  // A GeneratePrepConfFromFileFailedError when the file could not be read or
  // decoded; owned by the caller.
  std::unique_ptr<errcode::ErrorCode> ec;
};

// Reads and decodes the file at confFilePath (used as given). Nothing in the
// content is validated: callers check every optional value they use. A
// failure is logged once at error severity with its cause.
PrepConfResult GetPrepConfFromFile(const std::string& confFilePath);

// Decodes the file's bytes as GetPrepConfFromFile does, without logging.
models::Decoded<PrepConfig> DecodePrepConfig(std::string_view bytes);

// "<ip>/<prefixLength>"; ip is neither parsed nor checked.
std::string GetCidrIp(std::string_view ip, std::int32_t prefixLength);

// Writing: keys in field order, absent values as null (see models::ToJSON).
void WriteJSON(models::JSONWriter& w, const PrepConfig& r);
bool DecodeMembers(models::JSONDecoder& d, PrepConfig& r);

}  // namespace customizevm
