#include "common/tidewire/cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "testutil/run.h"
#include "tidewire/fake_backend.h"

namespace tidewire {
namespace {

// A machine too big to hold: every query runs out of memory.
class ExhaustedBackend : public testing::RecordingBackend {
 public:
  using RecordingBackend::RecordingBackend;
  Result<AdapterRecords> QueryAdapters() override { throw std::bad_alloc(); }
  Result<Records> QueryManufacturer() override { throw std::bad_alloc(); }
};

// Running out of memory in a step fails that step with its own status and
// "out of memory" as the last record, as a broken file would; the tool does
// not abort. RunTool registers its options once per process: each case runs
// in a child of its own.
TEST(RunToolDeathTest, RunningOutOfMemoryFailsTheStep) {
  testutil::TempDir dir;
  const std::string nics = dir.Write("nics.json", R"([{"IPEnabled": "True", "IPAddress": "10.0.0.5",
      "MACAddress": "00:50:56:AA:BB:01", "InterfaceIndex": "12"}])");
  const std::string v6 = dir.Write("v6.json", "[]");
  const std::string routes = dir.Write("routes.json", R"([{"network": "10.20.0.0/16"}])");
  const std::string prep = dir.Write("prep.json", R"({"customized_nics_info": {"NicsInfo": []}})");
  const std::string cluster = dir.path() + "/cluster.json";
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"-dump", dir.path() + "/n.json", "-dumpStaticIpv6", dir.path() + "/v.json"}, 1},
      {{"-dumpRoutes", dir.path() + "/r.json"}, 1},
      {{"-restoreStatic", nics, "-excludeClusterIps", cluster, "-restoreStaticIpv6", v6}, 2},
      {{"-restoreRoutes", routes, "-sourceNICs", nics}, 2},
      {{"-manufacturer"}, 3},
      {{"-staticIPs"}, 4},
      {{"-isCustomStaticIP", "-customConfFile", prep, "-restoreStatic", nics, "-excludeClusterIps", cluster,
        "-restoreStaticIpv6", v6},
       7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = {"tidewire"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    EXPECT_EXIT(
        {
          testing::FakeEnv env;
          ExhaustedBackend backend(env, kPowerShellForms);
          const int status = RunTool(static_cast<int>(argv.size()), argv.data(), backend);
          std::fputs(env.log.c_str(), stderr);
          std::exit(status);
        },
        ::testing::ExitedWithCode(c.status), ": out of memory\n$");
  }
}

}  // namespace
}  // namespace tidewire
