/*
 * Maps each format name to its reader and writer in one table, and dispatches whole-document reads
 * and writes by that name. The reader adapters give every parser the same signature and drop the
 * options or read info a format does not use. Names match exactly, case included. A write-only
 * format asked to read gets the same unsupported-type error as an unknown name.
 */
#include "tools/sablefix/confstore/codec.h"

#include "util/textconv.h"

namespace sablefix::confstore {

namespace {

Error ReadJson(std::string_view data, const ReadOptions& options, Table& out, ReadInfo*) {
  return ParseJson(data, out, options);
}
Error ReadToml(std::string_view data, const ReadOptions&, Table& out, ReadInfo* info) {
  return ParseToml(data, out, info);
}
Error ReadYaml(std::string_view data, const ReadOptions&, Table& out, ReadInfo* info) {
  return ParseYaml(data, out, info);
}
Error ReadIni(std::string_view data, const ReadOptions&, Table& out, ReadInfo*) { return ParseIni(data, out); }
Error ReadDotenv(std::string_view data, const ReadOptions& options, Table& out, ReadInfo* info) {
  return ParseDotenv(data, options, out, info);
}

// Aliases share their functions, so yml reads and writes exactly as yaml; a null parse marks a
// format that can only be written.
constexpr Format kFormats[] = {
    {"json", ReadJson, EncodeJson},
    {"toml", ReadToml, EncodeToml},
    {"yaml", ReadYaml, EncodeYaml},
    {"yml", ReadYaml, EncodeYaml},
    {"properties", nullptr, EncodeProperties},
    {"props", nullptr, EncodeProperties},
    {"prop", nullptr, EncodeProperties},
    {"hcl", nullptr, EncodeHcl},
    {"tfvars", nullptr, EncodeHcl},
    {"dotenv", ReadDotenv, EncodeDotenv},
    {"env", ReadDotenv, EncodeDotenv},
    {"ini", ReadIni, EncodeIni},
};

}  // namespace

const Format* FindFormat(std::string_view name) {
  for (const Format& f : kFormats) {
    // A linear scan, where the first entry of that name wins.
    if (f.name == name) return &f;
  }
  return nullptr;
}

Error UnsupportedTypeError(std::string_view type) {
  return "Unsupported Config Type " + util::Quote(type);
}

Error ParseConfig(std::string_view type, std::string_view data, const ReadOptions& options,
                  Table& out, ReadInfo* info) {
  const Format* f = FindFormat(type);
  if (f == nullptr || f->parse == nullptr) return UnsupportedTypeError(type);
  return f->parse(data, options, out, info);
}

Error EncodeConfig(std::string_view format, const Table& settings, std::string& out) {
  const Format* f = FindFormat(format);
  if (f == nullptr) return UnsupportedTypeError(format);
  return f->encode(settings, out);
}

}  // namespace sablefix::confstore
