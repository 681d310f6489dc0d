/*
 * Handles the disk side of network files: it makes paths absolute, checks that a keyfile lies
 * inside the keyfile directory with the right extension, walks a tree for base names matching a
 * shell-style pattern, and derives a connection name from a base name. All disk access goes
 * through platform::CurrentEnv(), so a test can install its own environment. checkKfReqs holds the
 * keyfile rules, and validateKfReqs only wraps its message in an Outcome.
 */
#include "tools/sablefix/netpaths.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/env.h"
#include "platform/file.h"
#include "tools/sablefix/editor.h"
#include "util/path.h"

namespace sablefix {

namespace {

using util::BaseName;
using util::CleanPath;

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Appends matches to found depth first. Names are sorted before the loop, so the order does not
// depend on how the directory lists them. The first failure of a listing, an Lstat or the pattern
// aborts the whole walk with that error and leaves found partly filled.
util::Error WalkInto(const std::string& dir, const std::string& pattern, std::vector<std::string>& found) {
  std::vector<std::string> names;
  if (auto err = platform::CurrentEnv().ReadDirNames(dir, names)) return err;
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    std::string path = CleanPath(dir + "/" + name);
    platform::FileStatus st;
    if (auto err = platform::CurrentEnv().Lstat(path, st)) return err;
    // Only entries Lstat reports as directories are descended into, and those are never matched by
    // name themselves.
    if (st.kind == platform::FileKind::kDirectory) {
      if (util::Error err = WalkInto(path, pattern, found)) return err;
      continue;
    }
    platform::MatchResult m = platform::MatchName(pattern, name);
    if (m == platform::MatchResult::kMatch) {
      found.push_back(path);
    } else if (m == platform::MatchResult::kBadPattern) {
      // A bad pattern is detected only when some name reaches the matcher, so a tree with no files
      // never reports it.
      return std::string("syntax error in pattern");
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> AbsPath(std::string_view path) {
  // An absolute path is only cleaned. A relative one, including "", is first joined to the working
  // directory, so AbsPath("") is the cleaned working directory.
  if (!path.empty() && path[0] == '/') return CleanPath(path);
  auto cwd = platform::CurrentEnv().Getwd();
  if (!cwd) return std::nullopt;
  return CleanPath(*cwd + "/" + std::string(path));
}

util::Error checkKfReqs(const std::string& keyFilePath, const std::string& dir) {
  auto abs = AbsPath(keyFilePath);
  if (!abs) return "Failed to get absolute path of provided config file:[" + keyFilePath + "]";
  // The directory itself, or a sibling such as "...-connections.d", is no
  // file inside it.
  std::string inside = EndsWith(dir, "/") ? dir : dir + "/";
  // This is a prefix test on the cleaned path. With dir /etc/nm, the path
  // /etc/nm/../x.nmconnection cleans to /etc/x.nmconnection and fails. /etc/nm.d/x.nmconnection
  // also fails, because the prefix tested is "/etc/nm/" with its slash.
  if (abs->rfind(inside, 0) != 0) {
    return "Provided config file:[" + keyFilePath + "] needs to be an actual network key file located in [" + dir +
           "].";
  }
  // The extension is checked second, so a path outside the directory gets the location message
  // even when its extension is also wrong.
  if (!EndsWith(*abs, kKeyfileExt)) {
    return "Provided config file:[" + keyFilePath + "] needs to have proper extension [" + kKeyfileExt + "].";
  }
  return std::nullopt;
}

Outcome validateKfReqs(const std::string& keyFilePath, const std::string& dir) {
  if (auto why = checkKfReqs(keyFilePath, dir)) return {ExitLnfKeyFileValidationFailed, *why};
  return {};
}

MatchedFiles matchingFilesInDirectory(const std::string& dir, const std::string& pattern) {
  MatchedFiles r;
  platform::FileStatus st;
  // A missing root comes back as the Lstat error with no paths.
  if (auto err = platform::CurrentEnv().Lstat(dir, st)) {
    r.error = std::move(err);
    return r;
  }
  if (st.kind != platform::FileKind::kDirectory) {
    // A file given as the root is tested by itself.
    std::string name = BaseName(CleanPath(dir));
    if (platform::MatchName(pattern, name) == platform::MatchResult::kMatch) r.paths.push_back(CleanPath(dir));
    return r;
  }
  // The root is cleaned, so a trailing slash on dir does not produce doubled slashes in the
  // reported paths.
  r.error = WalkInto(CleanPath(dir), pattern, r.paths);
  // Partial results are dropped on error, so a caller sees either a complete list or an error.
  if (r.error) r.paths.clear();
  return r;
}

std::string getNmConnFromPath(const std::string& path, const std::string& confType) {
  std::string base = BaseName(path);
  if (confType == kTypeLnfIfcfg) {
    // Only a leading "ifcfg-" is removed: "my-ifcfg-eth0" stays whole, and "ifcfg-" alone gives
    // "".
    if (base.rfind("ifcfg-", 0) == 0) base.erase(0, 6);
    return base;
  }
  if (confType == kTypeLnfKeyfile) {
    // Only one extension is removed, so "a.nmconnection.nmconnection" gives "a.nmconnection".
    if (EndsWith(base, kKeyfileExt)) base.erase(base.size() - std::strlen(kKeyfileExt));
    return base;
  }
  // Any other confType gives an empty name.
  return "";
}

}  // namespace sablefix
