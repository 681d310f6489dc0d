/*
 * Checks both cluster-IP readers against FileTable, a fake environment that answers status queries
 * and reads from three maps keyed by path. Table cases compare each reader's success and resulting
 * set for the same file text. Further cases check the exact error and log texts for malformed
 * files, missing files and empty paths. A final case checks that a status failure and a read
 * failure each produce their own error and log line.
 */
#include "common/tidewire/cluster.h"

#include <gtest/gtest.h>

#include <map>

#include "tidewire/fake_env.h"

namespace tidewire {
namespace {

using Set = ClusterIpSet;

// Files as the cluster-IP reading finds them: their bytes, or the failure of
// their status query or of their read; every other path does not exist.
class FileTable : public testing::FakeEnv {
 public:
  // files gives a path's bytes. statErrs makes the status query fail. readErrs lets the status
  // query pass but makes the read fail.
  std::map<std::string, std::string> files, statErrs, readErrs;

  util::Error Stat(const std::string& path, platform::FileStatus& status) override {
    if (auto e = statErrs.find(path); e != statErrs.end()) return e->second;
    // A path in none of the maps reports kNotFound, which the readers treat as a missing file
    // rather than a failure.
    if (!files.count(path) && !readErrs.count(path)) return util::Error("stat " + path + ": no such file or directory", util::ErrorKind::kNotFound);
    status = {};
    // A path listed only in readErrs reports a directory, so the status step passes and the
    // failure comes from the read.
    status.kind = files.count(path) ? platform::FileKind::kRegular : platform::FileKind::kDirectory;
    return std::nullopt;
  }
  util::Error ReadFile(const std::string& path, std::string& bytes) override {
    if (auto e = readErrs.find(path); e != readErrs.end()) return e->second;
    auto f = files.find(path);
    if (f == files.end()) return util::Error("open " + path + ": no such file or directory", util::ErrorKind::kNotFound);
    bytes = f->second;
    return std::nullopt;
  }
};

TEST(ClusterIpFile, ShapesInBothTools) {
  struct Case {
    std::string content;
    // tw_ok and tw are the expected outcome of getClusterIpsLogged; wmi_ok and wmi are those of
    // getClusterIpsTerse.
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
      // The one decoding rule of the tools: bytes that are not UTF-8 and
      // lone surrogate escapes read as U+FFFD, in either shape of the file.
      {R"([{"IP":"10.0.0.5","Note":"\ud800"}])", true, {"10.0.0.5"}, true, {"10.0.0.5"}},
      {R"({"IP":"10.0.0.5","Note":"\udc00"})", true, {"10.0.0.5"}, true, {"10.0.0.5"}},
      {"[{\"IP\":\"10.0.0.5\",\"Note\":\"\xff\"}]", true, {"10.0.0.5"}, true, {"10.0.0.5"}},
      {R"([{"IP":"10.0.0.5\ud800"}])", true, {"10.0.0.5\xef\xbf\xbd"}, true, {"10.0.0.5\xef\xbf\xbd"}},
      {R"([{"IP":5}])", false, {}, false, {}},
      {R"([{"IP":"10.0.0.5"}] x)", false, {}, false, {}},
      {"  ", false, {}, false, {}},
      {"", true, {}, false, {}},
  };
  // The readers differ on only two rows. An entry without an address adds "" only in the terse
  // reader, and an empty file fails only there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const std::string path = "C:\\cluster.json";
    // Each case gets a new FileTable, so no files or log text carry over from the previous case.
    FileTable env;
    env.files[path] = c.content;
    auto tw = getClusterIpsLogged(path);
    EXPECT_EQ(!tw.err, c.tw_ok);
    // The set is compared even on failure. A failed reading must leave it empty.
    EXPECT_EQ(tw.value, c.tw);
    auto wmi = getClusterIpsTerse(path);
    EXPECT_EQ(!wmi.err, c.wmi_ok);
    EXPECT_EQ(wmi.value, c.wmi);
  }
}

// A malformed file is told in the program's words: the second reading's
// (as one record) complaint, wrapped by tidewire, as it is by wmi-tidewire.
TEST(ClusterIpFile, MalformedFileMessages) {
  const std::string path = "C:\\cluster.json";
  FileTable env;
  struct Case {
    std::string content, err;
  } cases[] = {
      {"{", "syntax error at offset 1: unexpected end of input, expected a string key"},
      {"[{\"IP\":\"10.0.0.5\"}] x", "syntax error at offset 20: unexpected character 'x' after top-level value"},
      {"[{\"IP\":5}]", "cannot read a JSON array as a record"},
      {"{\"IP\":5}", "cannot read a JSON number as the text of key \"IP\""},
      {"  ", "syntax error at offset 2: unexpected end of input, expected a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    // One environment serves every case. The file is overwritten and the log cleared, so the log
    // search sees only this case's lines.
    env.files[path] = c.content;
    env.log.clear();
    auto tw = getClusterIpsLogged(path);
    ASSERT_TRUE(tw.err);
    // The logged reader prefixes "invalid JSON format in cluster IPs file <path>: ", while its log
    // line holds the bare decoder message.
    EXPECT_EQ(*tw.err, "invalid JSON format in cluster IPs file " + path + ": " + c.err);
    EXPECT_NE(env.log.find("Error parsing cluster IPs file " + path + " as JSON: " + c.err + "\n"), std::string::npos)
        << env.log;
    auto wmi = getClusterIpsTerse(path);
    ASSERT_TRUE(wmi.err);
    // The terse reader returns the decoder's message untouched.
    EXPECT_EQ(*wmi.err, c.err);
  }
}

TEST(ClusterIpFile, MessagesOfTidewire) {
  const std::string dir = "C:\\work";
  FileTable env;
  const std::string path = dir + "/c.json";
  // Entry 1 has an empty address and draws the warning with index 1. Entry 2 repeats entry 0, so
  // "Added" appears twice but the total is 1.
  env.files[path] = R"([{"IP":"10.0.0.5"},{"IP":""},{"IP":"10.0.0.5"}])";
  EXPECT_FALSE(getClusterIpsLogged(path).err);
  EXPECT_EQ(env.log, "Fetching cluster IPs from: " + path +
                         "\nAdded cluster IP to exclusion set: 10.0.0.5\n"
                         "Warning: cluster IP entry 1 missing 'IP' field or empty value\n"
                         "Added cluster IP to exclusion set: 10.0.0.5\n"
                         "Loaded 1 cluster IPs for exclusion\n");

  env.log.clear();
  env.files[dir + "/bad.json"] = "{";
  auto bad = getClusterIpsLogged(dir + "/bad.json");
  ASSERT_TRUE(bad.err);
  EXPECT_EQ(bad.err->rfind("invalid JSON format in cluster IPs file " + dir + "/bad.json: ", 0), 0u) << *bad.err;

  env.log.clear();
  // An empty path is not an error and is reported in the log.
  EXPECT_FALSE(getClusterIpsLogged("").err);
  EXPECT_NE(env.log.find("No cluster IPs file path provided, using empty cluster IPs set"), std::string::npos);

  env.log.clear();
  // The terse reader's missing-file run logs exactly two lines: its first format has a comma where
  // the logged reader has a colon.
  EXPECT_FALSE(getClusterIpsTerse(dir + "/none.json").err);
  const std::string none = dir + "/none.json";
  EXPECT_EQ(env.log, "Fetching cluster IPs from, " + none + "\nCluster IPs file does not exist: " + none + "\n");
}

// The status query comes before the read, and each failure has its own line.
TEST(ClusterIpFile, StatusAndReadFailuresOfTidewire) {
  const std::string dir = "C:\\work";
  FileTable env;
  const std::string under_file = dir + "/c.json/x.json";  // a file taken for a folder
  // "not a directory" is not a not-found error, so the file counts as inaccessible rather than
  // missing and the status error is returned as it is.
  env.statErrs[under_file] = "stat " + under_file + ": not a directory";
  auto status = getClusterIpsLogged(under_file);
  ASSERT_TRUE(status.err);
  EXPECT_EQ(*status.err, "stat " + under_file + ": not a directory");
  EXPECT_EQ(env.log, "Fetching cluster IPs from: " + under_file + "\nError accessing cluster IPs file " +
                         under_file + ": stat " + under_file + ": not a directory\n");

  env.log.clear();
  // The directory path appears only in readErrs. Stat reports a directory, and the read fails.
  env.readErrs[dir] = "read " + dir + ": is a directory";
  auto read = getClusterIpsLogged(dir);
  ASSERT_TRUE(read.err);
  EXPECT_EQ(env.log, "Fetching cluster IPs from: " + dir + "\nError reading cluster IPs file " + dir + ": " +
                         *read.err + "\n");
}

}  // namespace
}  // namespace tidewire
