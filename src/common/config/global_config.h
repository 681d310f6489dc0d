// The appliance-wide configuration record: built-in defaults, overlaid at
// start-up by the optional JSON file "global.json" in AppRoot's "conf" folder.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace config {

// The kinds of field. Integers have the native width (32 bits on the
// shipped 32-bit target); durations count nanoseconds.
enum class FieldKind { kTEXT, kINT, kFLOAT64, kDURATION, kINT32, kBOOL };

template <FieldKind K> struct KindType;
template <> struct KindType<FieldKind::kTEXT> { using type = std::string; using default_type = std::string_view; };
template <> struct KindType<FieldKind::kINT> { using type = std::intptr_t; using default_type = type; };
template <> struct KindType<FieldKind::kFLOAT64> { using type = double; using default_type = type; };
template <> struct KindType<FieldKind::kDURATION> { using type = std::chrono::nanoseconds; using default_type = type; };
template <> struct KindType<FieldKind::kINT32> { using type = std::int32_t; using default_type = type; };
template <> struct KindType<FieldKind::kBOOL> { using type = bool; using default_type = type; };

struct globalConfig {
#define GLOBAL_CONFIG_FIELD(name, kind, def) KindType<FieldKind::k##kind>::type name{};
#include "common/config/global_config.def"
#undef GLOBAL_CONFIG_FIELD
};

// One row of the record's table. The alternatives of member and def are in
// FieldKind order, so their index is the field's kind.
struct FieldInfo {
  using Member = std::variant<std::string globalConfig::*, std::intptr_t globalConfig::*, double globalConfig::*,
                              std::chrono::nanoseconds globalConfig::*, std::int32_t globalConfig::*,
                              bool globalConfig::*>;
  using Default = std::variant<std::string_view, std::intptr_t, double, std::chrono::nanoseconds, std::int32_t, bool>;

  std::string_view name;  // also the JSON key of the override file
  Member member;
  Default def;

  FieldKind kind() const { return static_cast<FieldKind>(member.index()); }
};

inline constexpr std::size_t kGlobalConfigFieldCount = 99;

// The fields in record order.
extern const std::array<FieldInfo, kGlobalConfigFieldCount> kGlobalConfigFields;

// Built from AppDisplayName at start-up: the name in capitals, then "Snap-".
extern std::string SnapshotNamePrefix;

// The process-wide record, made at start-up.
extern globalConfig GlobalConfig;

// The built-in application root, the default of the AppRoot field; the
// override file is looked for under it whatever that file says.
extern const std::string_view AppRootDefault;

// The override file: AppRootDefault/conf/global.json.
std::string overrideFilePath();

// A record with the defaults, overlaid by the override file when it opens.
globalConfig newGlobalConfig();
globalConfig newGlobalConfigFromFile(const std::string& path);

// Decodes the first JSON value of the text over cfg, leaving what follows it
// unread: keys name fields (exactly, else without regard to case), other
// keys are passed over; a value of the wrong type leaves its field alone; a
// first value that is not JSON (a byte-order mark before it, nesting deeper
// than 10,000 levels) changes nothing. Lone surrogate escapes and bytes that
// are not UTF-8 read as U+FFFD. Durations are numbers of nanoseconds.
void decodeOverride(std::string_view json, globalConfig& cfg);

// Start-up: SnapshotNamePrefix, then GlobalConfig = newGlobalConfig().
void Init();

}  // namespace config
