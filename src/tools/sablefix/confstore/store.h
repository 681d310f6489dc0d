// A layered configuration store: the content of one file, with values set
// by the program over it. Keys are dotted paths ("ipv4.method"), compared
// without regard to ASCII letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/confstore/value.h"

namespace sablefix::confstore {

class Store {
 public:
  // "toml", "yaml", "json", "ini" or "env": how the file is read, and the
  // written format when the output path has no extension.
  void SetConfigType(std::string type) { type_ = std::move(type); }
  const std::string& ConfigType() const { return type_; }

  void SetConfigFile(std::string path) { file_ = std::move(path); }
  const std::string& ConfigFile() const { return file_; }

  // Options of the readers; dotenv reference expansion is on by default.
  void SetReadOptions(const ReadOptions& options) { read_options_ = options; }
  const ReadOptions& GetReadOptions() const { return read_options_; }

  // Reads the whole file with the store's type, replacing the file layer.
  // Errors: the file system's ("open PATH: no such file or directory"),
  // "While parsing config: <parser's message>", or an unsupported type.
  // On error the store is unchanged.
  Error ReadInConfig();
  // The same from text in memory.
  Error ReadConfig(std::string_view data);

  // The value of a dotted key: a set value over the file's; nullopt when
  // neither layer has it (or a set non-table value hides the path).
  std::optional<Value> Get(std::string_view key) const;

  // Whether the file as read holds the key; set values do not count.
  bool InConfig(std::string_view key) const;

  // Sets a dotted key over the file's value, creating the tables on its
  // path; a set value in the way that is not a table is replaced. A key of
  // more than kMaxNesting parts is refused: no reader would take it back.
  Error Set(std::string_view key, Value value);

  // Everything: the file's tree with the set values merged over it.
  Table AllSettings() const;

  // Writes AllSettings to `path` in the format its extension names ("json",
  // "toml", "yaml", "yml", "properties", "props", "prop", "hcl", "tfvars",
  // "dotenv", "env", "ini"), or the store's type when it has none. The file
  // is replaced atomically (see platform::WriteFileAtomic, which fills
  // `report`); a new one gets mode 0644. A YAML file of several documents is
  // not written: only the first was read, and the others would be lost. Nor
  // is an output over platform::kMaxReadSize, which could not be read back.
  Error WriteConfigAs(const std::string& path, platform::WriteReport* report = nullptr) const;
  // The same in a given format, whatever the path's extension.
  Error WriteConfigAs(const std::string& path, const std::string& format,
                      platform::WriteReport* report) const;

  // The format WriteConfigAs would use for `path`, or the error it would give.
  Error OutputFormat(const std::string& path, std::string& format) const;

 private:
  std::string type_;
  std::string file_;
  ReadOptions read_options_;
  // Mutable for WriteConfigAs, which encodes it with the set values merged
  // in and leaves it as it was.
  mutable Table config_;
  bool more_documents_ = false;
  Table override_;
};

}  // namespace sablefix::confstore
