#include "common/config/global_config.h"

#include <string>
#include <type_traits>
#include <utility>

#include "common/version/version.h"
#include "platform/env.h"
#include "util/field_match.h"
#include "util/json_reader.h"
#include "util/strformat.h"
#include "util/textconv.h"

// The built-in application root. Only the whole-program test build puts a
// folder of its own in its place, to hold an override file.
#ifdef GUESTTOOLS_TEST_APP_ROOT
#define GUESTTOOLS_APP_ROOT GUESTTOOLS_TEST_APP_ROOT
#else
#define GUESTTOOLS_APP_ROOT "/opt/pellix-vm"
#endif

namespace config {

namespace {

template <FieldKind K>
constexpr FieldInfo Field(std::string_view name, typename KindType<K>::type globalConfig::*member,
                          typename KindType<K>::default_type def) {
  constexpr auto i = static_cast<std::size_t>(K);
  return FieldInfo{name, FieldInfo::Member(std::in_place_index<i>, member),
                   FieldInfo::Default(std::in_place_index<i>, def)};
}

constexpr std::array<std::string_view, kGlobalConfigFieldCount> kFieldNames = {
#define GLOBAL_CONFIG_FIELD(name, kind, def) #name,
#include "common/config/global_config.def"
#undef GLOBAL_CONFIG_FIELD
};

// A member's value over its field: a value of the field's type replaces
// it; null and a value of another type leave it alone. An integer field
// takes only an integer literal within its range, a floating-point field any
// number within the range of a double.
bool DecodeField(util::json::Reader& in, const FieldInfo& field, globalConfig& cfg) {
  switch (in.Peek()) {
    case util::json::Token::kString: {
      std::string text;
      if (!in.String(&text)) return false;
      if (auto member = std::get_if<std::string globalConfig::*>(&field.member)) cfg.*(*member) = std::move(text);
      return true;
    }
    case util::json::Token::kTrue:
    case util::json::Token::kFalse: {
      const bool value = in.Peek() == util::json::Token::kTrue;
      if (!in.Literal(value ? "true" : "false")) return false;
      if (auto member = std::get_if<bool globalConfig::*>(&field.member)) cfg.*(*member) = value;
      return true;
    }
    case util::json::Token::kNumber: {
      std::string_view spelled;
      if (!in.Number(&spelled)) return false;
      std::visit(
          [&](auto member) {
            auto& target = cfg.*member;
            using T = std::remove_reference_t<decltype(target)>;
            if constexpr (std::is_same_v<T, double>) {
              if (auto f = util::ParseFloat(spelled); f.ok()) target = f.value;
            } else if constexpr (std::is_same_v<T, std::chrono::nanoseconds>) {
              if (auto i = util::ParseInt(spelled, 10, 64); i.ok()) target = std::chrono::nanoseconds(i.value);
            } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
              if (auto i = util::ParseInt(spelled, 10, static_cast<int>(sizeof(T) * 8)); i.ok()) {
                target = static_cast<T>(i.value);
              }
            }
          },
          field.member);
      return true;
    }
    case util::json::Token::kNull:
      return in.Literal("null");
    default:
      return in.Skip();  // a container, or no value at all (a syntax error)
  }
}

// Applies the members of the top-level object to the record as they come,
// so a key given twice counts with its later value. Any other top-level
// value changes nothing. False on a syntax error in the value.
bool DecodeRecord(util::json::Reader& in, globalConfig& cfg) {
  if (in.Peek() != util::json::Token::kObject) return in.Skip();
  return util::Members(in, kFieldNames,
                       [&](std::size_t field) { return DecodeField(in, kGlobalConfigFields[field], cfg); });
}

template <class T> struct DefaultOf { using type = T; };
template <> struct DefaultOf<std::string> { using type = std::string_view; };

}  // namespace

const std::string_view AppRootDefault = GUESTTOOLS_APP_ROOT;

constinit const std::array<FieldInfo, kGlobalConfigFieldCount> kGlobalConfigFields = {
#define GLOBAL_CONFIG_FIELD(name, kind, def) Field<FieldKind::k##kind>(#name, &globalConfig::name, def),
#include "common/config/global_config.def"
#undef GLOBAL_CONFIG_FIELD
};

std::string SnapshotNamePrefix;
globalConfig GlobalConfig;

void decodeOverride(std::string_view json, globalConfig& cfg) {
  // The first JSON value is decoded and what follows it is not read, as a
  // stream decoder does. A first value that is not whole JSON changes
  // nothing, so the fields are set on a copy that counts only on success.
  util::json::Reader in(json);
  globalConfig decoded = cfg;
  if (DecodeRecord(in, decoded)) cfg = std::move(decoded);
}

std::string overrideFilePath() { return std::string(AppRootDefault) + "/conf/global.json"; }

globalConfig newGlobalConfigFromFile(const std::string& path) {
  globalConfig cfg;
  for (const FieldInfo& f : kGlobalConfigFields) {
    // member and def share their alternative index (see Field).
    std::visit(
        [&](auto member, auto def) {
          using T = std::remove_reference_t<decltype(cfg.*member)>;
          if constexpr (std::is_same_v<decltype(def), typename DefaultOf<T>::type>) cfg.*member = T(def);
        },
        f.member, f.def);
  }
  // A missing, unreadable or malformed file leaves the defaults, silently.
  std::string text;
  if (!platform::CurrentEnv().ReadFile(path, text)) decodeOverride(text, cfg);
  return cfg;
}

globalConfig newGlobalConfig() { return newGlobalConfigFromFile(overrideFilePath()); }

void Init() {
  SnapshotNamePrefix = util::UpperAscii(version::AppDisplayName) + "Snap-";
  GlobalConfig = newGlobalConfig();
}

}  // namespace config
