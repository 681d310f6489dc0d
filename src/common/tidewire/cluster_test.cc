#include "common/tidewire/cluster.h"

#include <gtest/gtest.h>

#include "testutil/run.h"
#include "tidewire/fake_env.h"

namespace tidewire {
namespace {

using Set = ClusterIpSet;

TEST(ClusterIpFile, ShapesInBothTools) {
  testutil::TempDir dir;
  struct Case {
    std::string content;
    bool tw_ok;
    Set tw;
    bool wmi_ok;
    Set wmi;
  } cases[] = {
      {"[]", true, {}, true, {}},
      {"null", true, {}, true, {}},
      {R"({"IP":"10.0.0.5"})", true, {"10.0.0.5"}, true, {"10.0.0.5"}},
      {R"([{"IP":"10.0.0.5"},{"IP":"10.0.0.5"}])", true, {"10.0.0.5"}, true, {"10.0.0.5"}},
      {R"([{"IP":"10.0.0.5"},{"Other":"x"},{"IP":""}])", true, {"10.0.0.5"}, true, {"10.0.0.5", ""}},
      {R"([{"IP":" 10.0.0.5","Note":null}])", true, {" 10.0.0.5"}, true, {" 10.0.0.5"}},
      {R"([{"IP":5}])", false, {}, false, {}},
      {R"([{"IP":"10.0.0.5"}] x)", false, {}, false, {}},
      {"  ", false, {}, false, {}},
      {"", true, {}, false, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    auto path = dir.Write(std::to_string(n++), c.content);
    testing::FakeEnv env;
    auto tw = getClusterIps(path, ClusterFileRules::kTidewire);
    EXPECT_EQ(!tw.err, c.tw_ok);
    EXPECT_EQ(tw.value, c.tw);
    auto wmi = getClusterIps(path, ClusterFileRules::kWmiTidewire);
    EXPECT_EQ(!wmi.err, c.wmi_ok);
    EXPECT_EQ(wmi.value, c.wmi);
  }
}

TEST(ClusterIpFile, MessagesOfTidewire) {
  testutil::TempDir dir;
  testing::FakeEnv env;
  auto path = dir.Write("c.json", R"([{"IP":"10.0.0.5"},{"IP":""},{"IP":"10.0.0.5"}])");
  EXPECT_FALSE(getClusterIps(path, ClusterFileRules::kTidewire).err);
  EXPECT_EQ(env.log, "Fetching cluster IPs from: " + path +
                         "\nAdded cluster IP to exclusion set: 10.0.0.5\n"
                         "Warning: cluster IP entry 1 missing 'IP' field or empty value\n"
                         "Added cluster IP to exclusion set: 10.0.0.5\n"
                         "Loaded 1 cluster IPs for exclusion\n");

  env.log.clear();
  auto bad = getClusterIps(dir.Write("bad.json", "{"), ClusterFileRules::kTidewire);
  ASSERT_TRUE(bad.err);
  EXPECT_EQ(bad.err->rfind("invalid JSON format in cluster IPs file " + dir.path() + "/bad.json: ", 0), 0u)
      << *bad.err;

  env.log.clear();
  EXPECT_FALSE(getClusterIps("", ClusterFileRules::kTidewire).err);
  EXPECT_NE(env.log.find("No cluster IPs file path provided, using empty cluster IPs set"), std::string::npos);

  env.log.clear();
  EXPECT_FALSE(getClusterIps(dir.path() + "/none.json", ClusterFileRules::kWmiTidewire).err);
  const std::string none = dir.path() + "/none.json";
  EXPECT_EQ(env.log, "Fetching cluster IPs from, " + none + "\nCluster IPs file does not exist: " + none + "\n");
}

// The status query comes before the read, and each failure has its own line.
TEST(ClusterIpFile, StatusAndReadFailuresOfTidewire) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows reports a file taken for a folder as a missing path";
#endif
  testutil::TempDir dir;
  testing::FakeEnv env;
  const std::string file = dir.Write("c.json", "[]");
  const std::string under_file = file + "/x.json";  // a file taken for a folder
  auto status = getClusterIps(under_file, ClusterFileRules::kTidewire);
  ASSERT_TRUE(status.err);
  EXPECT_EQ(*status.err, "stat " + under_file + ": not a directory");
  EXPECT_EQ(env.log, "Fetching cluster IPs from: " + under_file + "\nError accessing cluster IPs file " +
                         under_file + ": stat " + under_file + ": not a directory\n");

  env.log.clear();
  auto read = getClusterIps(dir.path(), ClusterFileRules::kTidewire);
  ASSERT_TRUE(read.err);
  EXPECT_EQ(env.log, "Fetching cluster IPs from: " + dir.path() + "\nError reading cluster IPs file " +
                         dir.path() + ": " + *read.err + "\n");
}

}  // namespace
}  // namespace tidewire
