#include "tools/sablefix/confstore/codec.h"

#include "util/textconv.h"

namespace sablefix::confstore {

Error UnsupportedTypeError(std::string_view type) {
  return "Unsupported Config Type " + util::Quote(type);
}

Error ParseConfig(std::string_view type, std::string_view data, const ReadOptions& options,
                  Table& out, ReadInfo* info) {
  if (type == "json") return ParseJson(data, out, options);
  if (type == "toml") return ParseToml(data, out);
  if (type == "yaml" || type == "yml") return ParseYaml(data, out, info);
  if (type == "ini") return ParseIni(data, out);
  if (type == "env" || type == "dotenv") return ParseDotenv(data, options, out);
  return UnsupportedTypeError(type);
}

Error EncodeConfig(std::string_view format, const Table& settings, std::string& out) {
  if (format == "json") return EncodeJson(settings, out);
  if (format == "toml") return EncodeToml(settings, out);
  if (format == "yaml" || format == "yml") return EncodeYaml(settings, out);
  if (format == "ini") return EncodeIni(settings, out);
  if (format == "dotenv" || format == "env") return EncodeDotenv(settings, out);
  if (format == "properties" || format == "props" || format == "prop") {
    return EncodeProperties(settings, out);
  }
  if (format == "hcl" || format == "tfvars") return EncodeHcl(settings, out);
  return UnsupportedTypeError(format);
}

}  // namespace sablefix::confstore
