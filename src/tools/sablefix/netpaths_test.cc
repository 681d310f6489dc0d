/*
 * Tests path handling, the keyfile checks and the directory walk. AbsPath and checkKfReqs run
 * against the real working directory. The walk tests install the MatchingFiles fixture as the
 * current environment: an in-memory tree keyed by cleaned path that answers Lstat, Stat and
 * ReadDirNames. This lets the walk's order, its matching of escaped patterns and its error on a
 * missing root be checked without touching disk. getNmConnFromPath is checked on plain strings.
 */
#include "tools/sablefix/netpaths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/env.h"
#include "tools/sablefix/editor.h"
#include "util/path.h"

namespace sablefix {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using util::CleanPath;
using util::EscapePattern;

// ---- Paths

TEST(AbsPath, JoinsRelativePathsToTheWorkingDirectory) {
  std::string cwd = fs::current_path().string();
  // "x/.." is removed by cleaning, so only y.nmconnection remains under the working directory.
  EXPECT_EQ(AbsPath("x/../y.nmconnection"), CleanPath(cwd + "/y.nmconnection"));
  // An empty path yields the working directory itself.
  EXPECT_EQ(AbsPath(""), CleanPath(cwd));
  // Doubled slashes and ".." are cleaned in an absolute path too.
  EXPECT_EQ(AbsPath("/a//b/.."), "/a");
}

TEST(KeyfileRequirements, PathMustLieInsideTheDirectoryAndEndInTheExtension) {
  // The directory need not exist: for absolute paths the checks work on text alone.
  const std::string dir = "/etc/NetworkManager/system-connections";
  const std::string in = "] needs to be an actual network key file located in [" + dir + "].";
  const std::string ext = "] needs to have proper extension [.nmconnection].";
  struct Case {
    std::string path;
    std::string why;  // empty: accepted
  } cases[] = {
      {dir + "/eth0.nmconnection", ""},
      {dir + "//sub/../Wired 1.nmconnection", ""},
      {dir + "/eth0", "Provided config file:[" + dir + "/eth0" + ext},
      {dir + "/eth0.nmconnection.bak", "Provided config file:[" + dir + "/eth0.nmconnection.bak" + ext},
      // Leaves the directory once cleaned.
      {dir + "/../../shadow.nmconnection", "Provided config file:[" + dir + "/../../shadow.nmconnection" + in},
      // Begins with the directory's text but is not inside it.
      {dir + ".d/eth0.nmconnection", "Provided config file:[" + dir + ".d/eth0.nmconnection" + in},
      {dir + "-old/eth0.nmconnection", "Provided config file:[" + dir + "-old/eth0.nmconnection" + in},
      {"/tmp/eth0.nmconnection", "Provided config file:[/tmp/eth0.nmconnection" + in},
  };
  // Each case compares the whole message, so both the path as given and the wording are fixed. An
  // empty expected message means the path is accepted.
  for (const auto& c : cases) {
    auto why = checkKfReqs(c.path, dir);
    EXPECT_EQ(why.value_or(""), c.why) << c.path;
  }
  // The directory may be given with its trailing slash.
  EXPECT_FALSE(checkKfReqs(dir + "/eth0.nmconnection", dir + "/"));
  // With the directory given with a trailing slash, the slash is not added twice, and the .d
  // sibling is still outside.
  EXPECT_TRUE(checkKfReqs(dir + ".d/eth0.nmconnection", dir + "/"));
}

TEST(KeyfileRequirements, RelativePathIsTakenFromTheWorkingDirectory) {
  std::string cwd = fs::current_path().string();
  // A bare file name resolves inside the working directory and passes. "../" resolves to the
  // parent directory and fails the location check.
  EXPECT_FALSE(checkKfReqs("eth0.nmconnection", cwd));
  EXPECT_TRUE(checkKfReqs("../eth0.nmconnection", cwd));
}

// ---- Patterns and the directory walk

// A directory tree in memory under root_: Lstat, Stat and ReadDirNames answer
// from it (listings in reverse order, so the walk's own sorting shows), and
// every other path does not exist.
class MatchingFiles : public ::testing::Test, public platform::EnvWrapper {
 protected:
  // Wraps the default environment, so any call the fixture does not override still reaches it.
  MatchingFiles() : EnvWrapper(platform::Env::Default()) {}
  void SetUp() override {
    // The root exists as an empty directory before any file is written.
    kinds_[root_] = platform::FileKind::kDirectory;
    // Installed for the length of each test; TearDown resets it with nullptr.
    platform::SetEnv(this);
  }
  void TearDown() override { platform::SetEnv(nullptr); }

  // Adds a file at rel under root_, and the directories above it.
  std::string Write(const std::string& rel) {
    std::string p = root_ + "/" + rel;
    kinds_[p] = platform::FileKind::kRegular;
    // Steps back over each slash in p that lies after root_ and marks the prefix before it as a
    // directory. For "old/deeper/f" this marks root_/old/deeper and root_/old. A top-level file
    // marks nothing.
    for (auto slash = p.rfind('/'); slash > root_.size(); slash = p.rfind('/', slash - 1))
      kinds_[p.substr(0, slash)] = platform::FileKind::kDirectory;
    return p;
  }

  util::Error Lstat(const std::string& path, platform::FileStatus& status) override {
    // The lookup uses the cleaned path, so a trailing or doubled slash still finds the entry. The
    // empty path is refused separately, whatever it cleans to.
    auto it = kinds_.find(CleanPath(path));
    if (path.empty() || it == kinds_.end()) return util::Error("lstat " + path + ": No such file or directory", util::ErrorKind::kNotFound);
    // Reset first, so only the kind carries over from the tree.
    status = platform::FileStatus{};
    status.kind = it->second;
    return std::nullopt;
  }
  util::Error Stat(const std::string& path, platform::FileStatus& status) override {
    return Lstat(path, status);
  }
  util::Error ReadDirNames(const std::string& dir, std::vector<std::string>& names) override {
    auto it = kinds_.find(CleanPath(dir));
    if (dir.empty() || it == kinds_.end() || it->second != platform::FileKind::kDirectory)
      return util::Error("open " + dir + ": No such file or directory", util::ErrorKind::kNotFound);
    // Children are keys that begin with the directory plus a slash and have no later slash, which
    // means direct entries only.
    const std::string prefix = it->first + "/";
    names.clear();
    for (auto k = kinds_.rbegin(); k != kinds_.rend(); ++k) {
      if (k->first.rfind(prefix, 0) == 0 && k->first.find('/', prefix.size()) == std::string::npos)
        names.push_back(k->first.substr(prefix.size()));
    }
    return std::nullopt;
  }

  const std::string root_ = "/sfm-unit";
  std::map<std::string, platform::FileKind> kinds_;
};

TEST_F(MatchingFiles, WalksDepthFirstInLexicalOrderAndMatchesBaseNames) {
  for (const char* f : {"ifcfg-eth1", "ifcfg-eth0:1", "ifcfg-eth0", "route-eth0", "ifcfg-eth0.100",
                        "old/ifcfg-eth0.bak", "old/deeper/ifcfg-eth0-x", "ifcfg-eth0.d/notes"})
    Write(f);
  // The trailing slash on the root must not show in the results. Byte order puts '.' before ':',
  // so eth0.100 precedes eth0:1. Under old, "deeper" sorts before "ifcfg-eth0.bak", so the deeper
  // file comes first.
  auto r = matchingFilesInDirectory(root_ + "/", "ifcfg-eth0*");
  ASSERT_FALSE(r.error) << *r.error;
  // The directory ifcfg-eth0.d matches by name but only files are taken.
  EXPECT_THAT(r.paths, ElementsAre(root_ + "/ifcfg-eth0", root_ + "/ifcfg-eth0.100", root_ + "/ifcfg-eth0:1",
                                   root_ + "/old/deeper/ifcfg-eth0-x", root_ + "/old/ifcfg-eth0.bak"));
}

TEST_F(MatchingFiles, EscapedBaseNameMatchesItsOwnFilesOnly) {
  // Some names hold pattern metacharacters, and some are plain names those metacharacters would
  // match if they were left unescaped.
  for (const char* f : {"ifcfg-[e]th0", "ifcfg-[e]th0:1", "ifcfg-eth0", "ifcfg-e*", "ifcfg-ex", "ifcfg-e?"})
    Write(f);
  struct Case {
    std::string base;
    std::vector<std::string> want;
  } cases[] = {
      {"ifcfg-[e]th0", {"ifcfg-[e]th0", "ifcfg-[e]th0:1"}},
      {"ifcfg-e*", {"ifcfg-e*"}},
      {"ifcfg-e?", {"ifcfg-e?"}},
  };
  for (const auto& c : cases) {
    // EscapePattern makes the base name literal, and the appended star matches any suffix.
    // Unescaped, "ifcfg-e*" would also match ifcfg-eth0 and ifcfg-ex.
    auto r = matchingFilesInDirectory(root_, EscapePattern(c.base) + "*");
    ASSERT_FALSE(r.error) << *r.error;
    std::vector<std::string> want;
    for (const auto& w : c.want) want.push_back(root_ + "/" + w);
    EXPECT_EQ(r.paths, want) << c.base;
  }
}

TEST_F(MatchingFiles, MissingOrEmptyDirectoryIsAnError) {
  // The empty root fails at Lstat, and so does a path under root_ that was never written.
  EXPECT_TRUE(matchingFilesInDirectory("", "x*").error);
  EXPECT_TRUE(matchingFilesInDirectory(root_ + "/none/", "x*").error);
}

TEST(GetNmConnFromPath, DropsTheTypesPrefixOrExtension) {
  struct Case {
    const char* path;
    const char* type;
    const char* conn;
  } cases[] = {
      {"/etc/sysconfig/network-scripts/ifcfg-eth0", kTypeLnfIfcfg, "eth0"},
      {"ifcfg-eth0.100", kTypeLnfIfcfg, "eth0.100"},
      {"/x/eth0", kTypeLnfIfcfg, "eth0"},
      {"/x/ifcfg-", kTypeLnfIfcfg, ""},
      {"/x/my-ifcfg-eth0", kTypeLnfIfcfg, "my-ifcfg-eth0"},
      {"/etc/NetworkManager/system-connections/Wired 1.nmconnection", kTypeLnfKeyfile, "Wired 1"},
      {"/x/a.nmconnection.nmconnection", kTypeLnfKeyfile, "a.nmconnection"},
      {"/x/ifcfg-eth0", kTypeLnfKeyfile, "ifcfg-eth0"},
      {"/x/ifcfg-eth0", "env", ""},
  };
  // "env" is neither known type, so its case expects an empty name.
  for (const auto& c : cases) EXPECT_EQ(getNmConnFromPath(c.path, c.type), c.conn) << c.path << " " << c.type;
}

}  // namespace
}  // namespace sablefix
