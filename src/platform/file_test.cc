#include "platform/file.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing.h"

namespace platform {
namespace {

class TempDir : public fixtures::TempDir {
 public:
  TempDir() : fixtures::TempDir("platform-") {
    if (path().empty()) ADD_FAILURE() << "no temporary directory";
  }
};

void Put(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

TEST(ReadFileTest, ContentAndErrors) {
  TempDir dir;
  std::string data(200000, 'x');
  data[12345] = '\0';
  Put(dir.File("f"), data);
  std::string out;
  ASSERT_FALSE(ReadFile(dir.File("f"), out));
  EXPECT_EQ(out, data);
  EXPECT_EQ(ReadFile(dir.File("none"), out),
            "open " + dir.File("none") + ": no such file or directory");
  EXPECT_EQ(ReadFile(dir.path(), out), "read " + dir.path() + ": is a directory");
  // Cut at the NUL the name would be a readable file; it must not be read.
  std::string cut = dir.File("f") + std::string(1, '\0') + "tail";
  EXPECT_EQ(ReadFile(cut, out), "open " + cut + ": invalid argument");
}

TEST(StatTest, KindsAndTheMissingPath) {
  TempDir dir;
  Put(dir.File("f"), "12345");
  FileStatus st;
  ASSERT_FALSE(Stat(dir.File("f"), st));
  EXPECT_EQ(st.kind, FileKind::kRegular);
  EXPECT_EQ(st.size, 5u);
  ASSERT_FALSE(Stat(dir.path(), st));
  EXPECT_EQ(st.kind, FileKind::kDirectory);

  const util::Error missing = Stat(dir.File("none"), st);
  EXPECT_EQ(missing, "stat " + dir.File("none") + ": no such file or directory");
  EXPECT_TRUE(IsNotExist(missing));
  std::string out;
  EXPECT_TRUE(IsNotExist(ReadFile(dir.File("none"), out)));
  EXPECT_FALSE(IsNotExist(ReadFile(dir.path(), out)));
  EXPECT_FALSE(IsNotExist(std::nullopt));
  // The listing and status calls keep the system's wording, but not its meaning.
  EXPECT_TRUE(IsNotExist(Lstat(dir.File("none"), st)));
}

// The cases of util::MatchGlob's test: the C library's matcher, which the
// POSIX half uses, must answer alike.
TEST(MatchNameTest, Wildcards) {
  struct Case {
    const char* pattern;
    const char* name;
    MatchResult want;
  } cases[] = {
      {"ifcfg-eth0*", "ifcfg-eth0:1", MatchResult::kMatch},
      {"ifcfg-eth0*", "ifcfg-eth1", MatchResult::kNoMatch},
      {"a?c", "abc", MatchResult::kMatch},
      {"a?c", "ac", MatchResult::kNoMatch},
      {"*", ".hidden", MatchResult::kMatch},
      {"a*", "a/b", MatchResult::kMatch},
      {"[ab]x", "bx", MatchResult::kMatch},
      {"[!ab]x", "bx", MatchResult::kNoMatch},
      {"[a-c]x", "cx", MatchResult::kMatch},
      {"\\*x", "*x", MatchResult::kMatch},
      {"\\*x", "ax", MatchResult::kNoMatch},
      {"name\\[1]", "name[1]", MatchResult::kMatch},
      {"[^a]*", "ba", MatchResult::kMatch},
      {"[]x]", "]", MatchResult::kMatch},
      {"[a", "[a", MatchResult::kMatch},
      {"*.nmconnection", "eth0.nmconnection", MatchResult::kMatch},
      {"*a*b*c", "xaxbxbxc", MatchResult::kMatch},
      {"*a*b*c", "xaxbxbx", MatchResult::kNoMatch},
      {"", "", MatchResult::kMatch},
      {"", "x", MatchResult::kNoMatch},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchName(c.pattern, c.name), c.want) << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace platform
