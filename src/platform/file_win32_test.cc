// The Windows half: files with more than one name.
#include "platform/win32.h"

#include <fstream>
#include <string>
#include <vector>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/testing.h"

namespace platform {
namespace {

// Reads in binary mode, so the bytes are compared exactly as written, with no newline translation.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(WriteFileAtomicWin32Test, HardLinkedFilesAreWrittenInPlace) {
  fixtures::TempDir dir("platform-");
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.File("n.json"), other = dir.File("second-name");
  ASSERT_FALSE(WriteFileAtomic(path, "a longer old content\n"));
  // Giving the file a second name raises its link count to 2. Replacing it by rename would split
  // the two names apart, so WriteFileAtomic must write in place.
  ASSERT_TRUE(::CreateHardLinkW(util::Widen(other).c_str(), util::Widen(path).c_str(), nullptr));
  // The first content is shorter than the old one and shows the old tail is cut off; the second is
  // longer and shows the file grows.
  for (const std::string content : {"new\n", "a content longer than the old one\n"}) {
    WriteReport report;
    ASSERT_FALSE(WriteFileAtomic(path, content, 0644, &report));
    EXPECT_TRUE(report.in_place);
    EXPECT_EQ(report.why, "it has 2 hard links");
    EXPECT_EQ(Slurp(path), content);
    EXPECT_EQ(Slurp(other), content);
  }
  // Only the file's two names may remain in the directory.
  std::vector<std::string> names;
  ASSERT_FALSE(ReadDirNames(dir.path(), names));
  EXPECT_EQ(names.size(), 2u);  // no temporary file left
}

}  // namespace
}  // namespace platform
