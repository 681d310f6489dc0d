#include "platform/file.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "util/glob_cases_test.h"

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
  for (const auto& c : util::testing::kGlobCases) {
    EXPECT_EQ(MatchName(c.pattern, c.name), c.match ? MatchResult::kMatch : MatchResult::kNoMatch)
        << c.pattern << " " << c.name;
  }
}

}  // namespace
}  // namespace platform
