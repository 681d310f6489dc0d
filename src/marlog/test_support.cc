#include "marlog/test_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/flags.h"

namespace marlog::testsupport {

namespace {
constexpr const char* kRootEnv = "MARLOG_TEST_ROOT";
}

std::chrono::system_clock::time_point At(int y, unsigned mo, unsigned d, int h, int mi, int s,
                                         int us) {
  using namespace std::chrono;
  return sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} +
         microseconds{us};
}

void LoggerTest::SetUp() {
  // Every process of a death test re-runs the test, so the style must not
  // fork with the flush thread running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("TZ", "UTC", 1);
  tzset();
  marlog::Init("/opt/bin/tool");

  // A death test's child re-runs this fixture: it finds the parent's
  // scratch directory through the environment, so both see the same files.
  if (const char* inherited = std::getenv(kRootEnv)) {
    root = inherited;
  } else {
    char templ[] = "/tmp/marlog_test.XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root = templ;
    owns_root_ = true;
    setenv(kRootEnv, root.c_str(), 1);
    mkdir((root + "/logs").c_str(), 0755);
    mkdir((root + "/tmp").c_str(), 0755);
  }
  log_dir = root + "/logs";
  tmp_dir = root + "/tmp";

  clock.now = At(2024, 1, 2, 3, 4, 5, 123456);
  facts.temp_dir = tmp_dir;
  platform::SetEnv(&env);
  testhooks::Reset();
  if (parse_) {
    auto& set = platform::flags::CommandLine();
    if (!set.Parsed()) {
      ASSERT_FALSE(set.Parse({}));
    }
  }
  Option("log_dir", log_dir);
}

void LoggerTest::TearDown() {
  testhooks::Reset();
  platform::SetEnv(nullptr);
  if (owns_root_) {
    RemoveTree(root);
    unsetenv(kRootEnv);
  }
}

void LoggerTest::Option(const std::string& name, const std::string& value) {
  auto err = platform::flags::CommandLine().Set(name, value);
  ASSERT_FALSE(err) << name << "=" << value << ": " << *err;
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string ReadLink(const std::string& path) {
  char buf[4096];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace marlog::testsupport
