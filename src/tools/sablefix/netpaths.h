// The network files on disk: where a keyfile must lie for set-from-meta, the
// walk that finds an ifcfg file's alias and sibling files, and the
// NetworkManager connection named by a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sablefix/console.h"
#include "util/error.h"

namespace sablefix {

// Keyfile requirements (the directory is kKeyfileDir of editor.h).
inline constexpr const char* kKeyfileExt = ".nmconnection";

// `path` made absolute against the working directory, then cleaned; nullopt
// when the working directory cannot be found.
std::optional<std::string> AbsPath(std::string_view path);

// Why keyFilePath fails the keyfile requirements (the message status 50
// prints), or no error when it passes. dir is the keyfile directory.
util::Error checkKfReqs(const std::string& keyFilePath, const std::string& dir);
// Fails with status 50 when checkKfReqs does.
Outcome validateKfReqs(const std::string& keyFilePath, const std::string& dir);

struct MatchedFiles {
  std::vector<std::string> paths;
  util::Error error;
};
// Every non-directory under dir (depth first, entries in lexical order)
// whose base name matches the shell-style pattern.
MatchedFiles matchingFilesInDirectory(const std::string& dir, const std::string& pattern);

// The connection name behind a network file: the base name without a
// leading "ifcfg-" (lnf_ifcfg) or a trailing ".nmconnection" (lnf_keyfile).
std::string getNmConnFromPath(const std::string& path, const std::string& confType);

}  // namespace sablefix
