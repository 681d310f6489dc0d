#include "common/config/global_config.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <utility>

#include "common/version/version.h"
#include "platform/env.h"
#include "util/field_match.h"
#include "util/json_text.h"
#include "util/utf8.h"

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

// Each surrogate escape that is half of no pair spelled \ufffd, the character
// the appliance's reader takes it for (the library refuses the file). The
// rewrite keeps the length, and outside strings nothing changes.
void ReplaceLoneSurrogates(std::string& text) {
  bool in_string = false;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      in_string = !in_string;
    } else if (in_string && c == '\\') {
      char32_t cp;
      std::size_t length;
      if (util::json::DecodeUnicodeEscape(text, i, &cp, &length)) {
        if (length == 6 && cp == util::utf8::kReplacement) text.replace(i, 6, "\\ufffd");
        i += length;
      } else {
        i += 2;  // another escape, the library's to judge
      }
      continue;
    }
    ++i;
  }
}

// Applies the members of the top-level object to the record as they come, so
// a key given twice counts with its later value.
class OverrideReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  static constexpr int kMaxNesting = 10000;

  explicit OverrideReader(globalConfig& cfg) : cfg_(cfg) {}

  bool key(string_t& k) override {
    if (depth_ == 1) field_ = util::MatchFieldName(kFieldNames, k);
    return true;
  }
  bool start_object(std::size_t) override { return Open(); }
  bool start_array(std::size_t) override { return Open(); }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }

  bool null() override { return Take([](auto&) {}); }
  bool boolean(bool v) override {
    return Take([&](auto& target) {
      if constexpr (std::is_same_v<std::remove_reference_t<decltype(target)>, bool>) target = v;
    });
  }
  bool number_integer(number_integer_t v) override { return Integer(v < 0, static_cast<std::uint64_t>(v), v); }
  bool number_unsigned(number_unsigned_t v) override { return Integer(false, v, 0); }
  bool number_float(number_float_t v, const string_t&) override {
    return Take([&](auto& target) {
      if constexpr (std::is_same_v<std::remove_reference_t<decltype(target)>, double>) {
        if (std::isfinite(v)) target = v;
      }
    });
  }
  bool string(string_t& v) override {
    return Take([&](auto& target) {
      if constexpr (std::is_same_v<std::remove_reference_t<decltype(target)>, std::string>) target = v;
    });
  }
  bool binary(binary_t&) override { return Take([](auto&) {}); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // A container as a member's value is of the wrong type for every field.
  // Nesting deeper than the appliance's reader goes is a syntax error.
  bool Open() {
    if (depth_ == 1) field_ = util::kNoFieldMatch;
    return ++depth_ <= kMaxNesting;
  }
  bool Close() {
    --depth_;
    return true;
  }

  // The value of the current member, if it names a field; a value of another
  // type leaves the field alone.
  template <class F>
  bool Take(F&& set) {
    if (depth_ == 1 && field_ != util::kNoFieldMatch) {
      std::visit([&](auto member) { set(cfg_.*member); }, kGlobalConfigFields[field_].member);
    }
    field_ = util::kNoFieldMatch;
    return true;
  }

  // An integer literal fits an integer field only within its range; a
  // floating-point field takes any number.
  bool Integer(bool negative, std::uint64_t magnitude_bits, std::int64_t signed_value) {
    return Take([&](auto& target) {
      using T = std::remove_reference_t<decltype(target)>;
      if constexpr (std::is_same_v<T, double>) {
        target = negative ? static_cast<double>(signed_value) : static_cast<double>(magnitude_bits);
      } else if constexpr (std::is_same_v<T, std::chrono::nanoseconds>) {
        if (negative) {
          target = std::chrono::nanoseconds(signed_value);
        } else if (magnitude_bits <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          target = std::chrono::nanoseconds(static_cast<std::int64_t>(magnitude_bits));
        }
      } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        if (negative) {
          if (signed_value >= std::numeric_limits<T>::min()) target = static_cast<T>(signed_value);
        } else if (magnitude_bits <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
          target = static_cast<T>(magnitude_bits);
        }
      }
    });
  }

  globalConfig& cfg_;
  int depth_ = 0;
  std::size_t field_ = util::kNoFieldMatch;
};

template <class T> struct DefaultOf { using type = T; };
template <> struct DefaultOf<std::string> { using type = std::string_view; };

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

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
  // The library would step over a byte-order mark; to the appliance's reader
  // it is a syntax error.
  if (json.starts_with("\xEF\xBB\xBF")) return;
  std::string text = util::utf8::Valid(json);
  ReplaceLoneSurrogates(text);
  // The first JSON value is decoded and what follows it is not read, as a
  // stream decoder does. A first value that is not whole JSON changes
  // nothing, so the fields are set on a copy that counts only on success.
  globalConfig decoded = cfg;
  OverrideReader reader(decoded);
  if (nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, /*strict=*/false)) {
    cfg = std::move(decoded);
  }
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
  SnapshotNamePrefix = Upper(version::AppDisplayName) + "Snap-";
  GlobalConfig = newGlobalConfig();
}

}  // namespace config
