/*
 * Implements the logger tests' fixture and helpers. At builds UTC time points from calendar
 * fields, and FixedEnv::LocalTime turns them into broken-down time by adding the fixture's fixed
 * offset instead of consulting any time zone. LoggerTest::SetUp creates a scratch directory, or
 * reuses the one a death-test parent passed down through an environment variable, then installs
 * the fixed Env and points log_dir into the scratch directory; TearDown undoes this and removes
 * the directory only in the process that made it. The file-system helpers swallow errors and
 * return empty or false results instead.
 */
#include "marlog/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "util/flags.h"
#include "platform/sysinfo.h"
#include "platform/testing.h"

namespace marlog::testsupport {

namespace {
// Environment variable that carries the scratch root from a death-test parent to its child.
constexpr const char* kRootEnv = "MARLOG_TEST_ROOT";
}  // namespace

std::chrono::system_clock::time_point At(int y, unsigned mo, unsigned d, int h, int mi, int s,
                                         int us) {
  using namespace std::chrono;
  // sys_days counts from the UTC epoch, so At(2024, 1, 2, 3, 4, 5, 123456) is 2024-01-02
  // 03:04:05.123456 UTC.
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} +
         microseconds{us};
}

// Floors to whole seconds, which drops microseconds, then shifts by the offset and splits the
// result into a day and a time of day. With utc_offset -3600s, 2024-01-02 00:30 UTC gives tm_mday
// 1, tm_hour 23 and tm_yday 0. floor keeps times before the epoch on the right day; tm_isdst stays
// 0.
std::tm FixedEnv::LocalTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const sys_seconds local = floor<seconds>(t) + clock_.utc_offset;
  const sys_days day = floor<days>(local);
  const year_month_day date(day);
  const auto of_day = local - day;
  std::tm tm{};
  tm.tm_year = static_cast<int>(date.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  tm.tm_hour = static_cast<int>(duration_cast<hours>(of_day).count());
  tm.tm_min = static_cast<int>(duration_cast<minutes>(of_day).count() % 60);
  tm.tm_sec = static_cast<int>(of_day.count() % 60);
  // c_encoding numbers Sunday as 0, as tm_wday does.
  tm.tm_wday = static_cast<int>(weekday(day).c_encoding());
  // Days since January 1 of the same year, so January 2 gives 1.
  tm.tm_yday = static_cast<int>((day - sys_days(date.year() / January / 1)).count());
  return tm;
}

void LoggerTest::SetUp() {
  // Every process of a death test re-runs the test, so the style must not
  // fork with the flush thread running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  marlog::Init("/opt/bin/tool");

  // A death test's child re-runs this fixture: it finds the parent's
  // scratch directory through the environment, so both see the same files.
  if (const char* inherited = std::getenv(kRootEnv)) {
    root = inherited;
  } else {
    root = platform::fixtures::MakeTempDir("marlog_test.");
    // ASSERT_NE returns from SetUp on failure, so a missing directory stops the test before
    // anything uses root.
    ASSERT_NE(root, "");
    owns_root_ = true;
    platform::Setenv(kRootEnv, root);
    // Only the creating process makes the subdirectories; a child reuses the ones its parent made.
    MakeDir(root + "/logs");
    MakeDir(root + "/tmp");
  }
  log_dir = root + "/logs";
  tmp_dir = root + "/tmp";

  clock.now = At(2024, 1, 2, 3, 4, 5, 123456);
  facts.temp_dir = tmp_dir;
  // facts.temp_dir is set above before the Env goes in, so the logger never sees an empty
  // temporary directory.
  platform::SetEnv(&env);
  testhooks::Reset();
  if (parse_) {
    auto& set = util::flags::CommandLine();
    // The process-wide set is parsed at most once; the empty argument list leaves every option at
    // its default.
    if (!set.Parsed()) {
      ASSERT_FALSE(set.Parse({}));
    }
  }
  Option("log_dir", log_dir);
}

void LoggerTest::TearDown() {
  testhooks::Reset();
  platform::SetEnv(nullptr);
  // A death-test child leaves the directory and the variable alone, because its parent still reads
  // those files.
  if (owns_root_) {
    RemoveTree(root);
    platform::Setenv(kRootEnv, std::nullopt);
  }
}

void LoggerTest::Option(const std::string& name, const std::string& value) {
  auto err = util::flags::CommandLine().Set(name, value);
  // *err is read only when the assertion fails, which means err holds an error.
  ASSERT_FALSE(err) << name << "=" << value << ": " << *err;
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // Any error ends the listing, so a missing directory yields an empty list. The sort makes the
  // result comparable with Listing.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // A file that cannot be opened yields an empty string.
  out << in.rdbuf();
  return out.str();
}

std::string ReadLink(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
  // Empty for a missing path or one that is not a link.
  return ec ? std::string() : target.string();
}

bool Exists(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool CanSymlink() {
  // Probed once per process by linking to a nonexistent "target" inside a fresh directory, which
  // is then removed; later calls return the cached answer.
  static const bool can = [] {
    const std::string dir = platform::fixtures::MakeTempDir("marlog_link.");
    if (dir.empty()) return false;
    std::error_code ec;
    std::filesystem::create_symlink("target", std::filesystem::path(dir) / "link", ec);
    const bool made = !ec;
    std::filesystem::remove_all(dir, ec);
    return made;
  }();
  return can;
}

std::vector<std::string> Listing(std::initializer_list<std::string> links,
                                 std::initializer_list<std::string> files) {
  std::vector<std::string> names(files);
  // Links are added only where CanSymlink holds, matching where the logger can make them.
  if (CanSymlink()) names.insert(names.end(), links);
  std::sort(names.begin(), names.end());
  return names;
}

void MakeDir(const std::string& path) {
  std::error_code ec;
  // Creates one level only and ignores errors, including an existing directory.
  std::filesystem::create_directory(path, ec);
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace marlog::testsupport
