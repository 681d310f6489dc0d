// Whole-document readers and writers of the configuration formats. Each
// works on text in memory; the store does the file handling around them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/sablefix/confstore/value.h"
#include "util/error.h"

namespace sablefix::confstore {

// The readers', writers' and store's failures: a message; empty is success.
using Error = util::Error;

// Deeper nesting is refused by every reader, so recursive code over values
// (copying, formatting, writing) stays within a modest stack.
inline constexpr int kMaxNesting = 512;

struct ReadOptions {
  // dotenv: replace $NAME and ${NAME} (NAME of capitals, digits and "_") by
  // the environment's value, else an earlier key's, else nothing. Off for
  // files whose values must come back unchanged.
  bool expand_references = true;
  // JSON: refuse a file whose strings read only with U+FFFD in place of
  // bytes that are not UTF-8 or of lone surrogate escapes. On when the file
  // is to be written back, which would replace those bytes silently.
  bool must_round_trip = false;
};

// What a reader saw beside the values it returns.
struct ReadInfo {
  // YAML: documents after the first, which are not read.
  bool more_documents = false;
  // Added to by the slots probed and names compared in the reader's own
  // lookups of names the file chose (dotenv's keys a reference may name,
  // TOML's table paths, YAML's anchors): for tests to bound, as a table's
  // build_steps.
  std::size_t lookup_steps = 0;
};

// Readers. Each fills `out` (replaced whole) with lower-case keys at every
// level; two keys that differ only in letter case leave the later one.
// On failure the parser's message is returned and `out` holds nothing useful.
Error ParseJson(std::string_view data, Table& out, const ReadOptions& options = {});
Error ParseToml(std::string_view data, Table& out, ReadInfo* info = nullptr);
Error ParseYaml(std::string_view data, Table& out, ReadInfo* info = nullptr);
Error ParseIni(std::string_view data, Table& out);
Error ParseDotenv(std::string_view data, const ReadOptions& options, Table& out, ReadInfo* info = nullptr);

// The formats by name, each with its reader (for the names a store may read
// as) and its writer: "json", "toml", "yaml", "yml", "ini", "env", "dotenv"
// read and write; "properties", "props", "prop", "hcl" and "tfvars" are
// written only. The one list of the format names: the store's type and an
// output file's extension are looked up here.
struct Format {
  std::string_view name;
  Error (*parse)(std::string_view data, const ReadOptions& options, Table& out, ReadInfo* info);  // or null
  Error (*encode)(const Table& settings, std::string& out);
};
// The format of that name, or null.
const Format* FindFormat(std::string_view name);

// The reader for a store type. Another type gives `Unsupported Config Type "x"`.
Error ParseConfig(std::string_view type, std::string_view data, const ReadOptions& options,
                  Table& out, ReadInfo* info = nullptr);

// Writers. Each encodes the whole tree into `out` or returns why it cannot.
Error EncodeJson(const Table& settings, std::string& out);
Error EncodeToml(const Table& settings, std::string& out);
Error EncodeYaml(const Table& settings, std::string& out);
Error EncodeIni(const Table& settings, std::string& out);
Error EncodeDotenv(const Table& settings, std::string& out);
Error EncodeProperties(const Table& settings, std::string& out);
Error EncodeHcl(const Table& settings, std::string& out);

// The writer for a file extension or store type. Another name gives
// `Unsupported Config Type "x"`.
Error EncodeConfig(std::string_view format, const Table& settings, std::string& out);

// `Unsupported Config Type "x"`, with x quoted and escaped.
Error UnsupportedTypeError(std::string_view type);

}  // namespace sablefix::confstore
