/*
 * Tests restoreStaticRoutes, and through it the route, metric and delete helpers. Target adapters
 * come from the backend's query, while source adapters and routes are written as JSON dumps. Each
 * case checks the exact command journal and a log fragment, or the returned error and the number
 * of commands run. Replies are keyed by exact argv, so a case can make one command fail or report
 * an existing route while the others succeed.
 */
#include "common/tidewire/routes.h"

#include <gtest/gtest.h>

#include "common/tidewire/records.h"
#include "tidewire/fake_backend.h"
#include "tidewire/fake_env.h"
#include "testutil/run.h"

namespace tidewire {
namespace {

using testing::FakeEnv;
using testing::RecordingBackend;
using testing::Reply;

// A source or target adapter record, always IP-enabled; the metric defaults to 25, which is the
// value the mapped target is given.
Record Nic(const char* ifIndex, const char* mac, const char* ips, const char* dhcp, const char* metric = "25") {
  return {{"IPEnabled", "True"}, {"InterfaceIndex", ifIndex}, {"MACAddress", mac},
          {"IPAddress", ips},    {"DHCPEnabled", dhcp},       {"IPConnectionMetric", metric}};
}

// ipaddress and macaddress are empty but present; the missing-key check skips them, so the other
// four keys decide whether a route is added.
Record Route(const char* net, const char* gw, const char* metric, const char* ifIndex) {
  return {{"network", net}, {"gateway", gw}, {"metric", metric}, {"interfaceindex", ifIndex},
          {"ipaddress", ""}, {"macaddress", ""}};
}

// The expected PowerShell line: index and metric are quoted literals inside one -Command argument.
std::string Metric(const std::string& ifIndex, const std::string& metric) {
  return "powershell.exe -NoProfile -NonInteractive -Command Set-NetIPInterface -InterfaceIndex '" + ifIndex +
         "' -InterfaceMetric '" + metric + "'";
}

// One route on source index 12; kAdd12 is what it becomes once 12 maps to target 21.
const Records kOneRoute = {Route("10.20.0.0/16", "10.0.0.254", "5", "12")};
const char* kAdd12 = "route add 10.20.0.0/16 10.0.0.254 IF 21 -p METRIC 5";

// Case one covers the remaining route paths. Metric "Default" adds no METRIC argument, interface
// index 0 is passed over silently, and index 99 has no mapping and logs a line. The source index
// 12 exists on no target, so its routes are deleted before any are added. logHas defaults to "",
// which every log contains.
TEST(RouteRestore, Mapping) {
  struct Case {
    const char* name;
    Records targets, sources, routes;
    std::vector<std::string> journal;
    std::string logHas = "";
    const TextForms* forms = &kPowerShellForms;
  } cases[] = {
      {"MAC rule; the old index is gone, so its routes are deleted",
       {Nic("21", "00-50-56-AA-BB-01", "10.9.9.9", "False")},
       {Nic("12", "00-50-56-AA-BB-01", "10.0.0.5", "True", "30")},
       {Route("10.20.0.0/16", "10.0.0.254", "5", "12"), Route("10.30.0.0/16", "10.0.0.253", "Default", "12"),
        Route("10.40.0.0/16", "10.0.0.1", "1", "0"), Route("10.50.0.0/16", "10.0.0.1", "1", "99")},
       {"<query>", Metric("21", "30"), "route delete * IF 12", kAdd12,
        "route add 10.30.0.0/16 10.0.0.253 IF 21 -p"},
       "Interface 12 mapped to Interface 21\n{\n    network=10.20.0.0/16\n"},
      {"a gateway column that holds no address is an on-link route, added through netsh",
       {Nic("21", "00-50-56-AA-BB-01", "10.9.9.9", "False")},
       {Nic("12", "00-50-56-AA-BB-01", "10.0.0.5", "True")},
       {Route("10.9.0.0/16", "Ethernet1", "10", "12"), Route("2001:db8:9::/64", "Local Area Connection", "Default", "12"),
        Route("10.20.0.0/16", "10.0.0.254", "5", "12")},
       {"<query>", Metric("21", "25"), "route delete * IF 12",
        "netsh interface ipv4 add route prefix=10.9.0.0/16 interface=21 store=persistent metric=10",
        "netsh interface ipv6 add route prefix=2001:db8:9::/64 interface=21 store=persistent", kAdd12}},
      {"an index a current adapter has keeps its routes",
       {Nic("12", "00-50-56-AA-BB-01", "10.0.0.5", "False")},
       {Nic("12", "00-50-56-AA-BB-01", "10.0.0.5", "False")},
       {Route("10.20.0.0/16", "10.0.0.254", "5", "12")},
       {"<query>", Metric("12", "25"), "route add 10.20.0.0/16 10.0.0.254 IF 12 -p METRIC 5"}},
      {"address rule is a substring test",
       {Nic("21", "00-50-56-AA-BB-09", "10.0.0.12", "False")},
       {Nic("12", "00-50-56-AA-BB-01", "10.0.0.1", "True")},
       kOneRoute,
       {"<query>", Metric("21", "25"), "route delete * IF 12", kAdd12}},
      {"DHCP rule: the first target visited takes the source",
       {Nic("21", "00-50-56-AA-BB-09", "10.9.9.9", "True"), Nic("22", "00-50-56-AA-BB-01", "10.8.8.8", "True")},
       {Nic("12", "00-50-56-AA-BB-01", "10.0.0.5", "True")},
       kOneRoute,
       {"<query>", Metric("21", "25"), "route delete * IF 12", kAdd12}},
      {"a later MAC match drops the DHCP candidate; its metric stands last",
       {Nic("21", "00-50-56-AA-BB-03", "10.9.9.9", "True")},
       {Nic("11", "00-50-56-AA-BB-01", "10.0.0.1", "True", "10"),
        Nic("12", "00-50-56-AA-BB-02", "10.0.0.2", "False", "20"),
        Nic("13", "00-50-56-AA-BB-03", "10.0.0.3", "False", "30")},
       {Route("10.20.0.0/16", "10.0.0.254", "5", "11"), Route("10.30.0.0/16", "10.0.0.254", "5", "13")},
       {"<query>", Metric("21", "10"), Metric("21", "30"), "route delete * IF 13",
        "route add 10.30.0.0/16 10.0.0.254 IF 21 -p METRIC 5"},
       "No matching NIC found for Interface Index 11\n"},
      {"a source without addresses still matches by MAC",
       {Nic("21", "00-50-56-AA-BB-01", "10.9.9.9", "False")},
       {Nic("12", "00-50-56-AA-BB-01", "", "True")},
       kOneRoute,
       {"<query>", Metric("21", "25"), "route delete * IF 12", kAdd12}},
      {"empty MAC texts and an empty first address match nothing",
       {Nic("21", "", "10.9.9.9", "False")},
       {Nic("12", "", "", "True")},
       kOneRoute,
       {"<query>"},
       "No matching NIC found for Interface Index 12\n"},
      {"wmic: an empty address list is no address",
       {Nic("21", "00-50-56-AA-BB-09", "{\"10.9.9.9\"}", "TRUE")},
       {{{"IPEnabled", "TRUE"}, {"InterfaceIndex", "12"}, {"MACAddress", "x"}, {"DHCPEnabled", "FALSE"}},
        {{"IPEnabled", "True"}, {"InterfaceIndex", "13"}, {"MACAddress", "00-50-56-AA-BB-09"}}},
       kOneRoute,
       {"<query>"},
       "No matching NIC found for Interface Index 12\n",
       &kWmicForms},
      {"sources without an interface index or not IP-enabled take no part",
       {Nic("21", "00-50-56-AA-BB-01", "10.9.9.9", "False")},
       {{{"IPEnabled", "True"}, {"Index", "4"}, {"MACAddress", "00-50-56-AA-BB-01"}},
        {{"IPEnabled", "False"}, {"InterfaceIndex", "12"}, {"MACAddress", "00-50-56-AA-BB-01"}}},
       kOneRoute,
       {"<query>"},
       "Skipping source NIC with Index 4: it has no InterfaceIndex\n"},
      {"route records without a key are skipped with a line",
       {Nic("21", "00-50-56-AA-BB-01", "10.9.9.9", "False")},
       {Nic("12", "00-50-56-AA-BB-01", "10.0.0.5", "True")},
       {{{"network", "10.20.0.0/16"}, {"interfaceindex", "12"}}, Route("10.20.0.0/16", "10.0.0.254", "5", "12")},
       {"<query>", Metric("21", "25"), "route delete * IF 12", kAdd12},
       "Skipping route record without \"gateway\"\n"},
  };
  // Each case writes fresh dumps into its own directory and parses them with that case's text
  // forms.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::TempDir dir;
    FakeEnv env;
    env.fallback = [](const std::vector<std::string>&) { return Reply{}; };
    RecordingBackend b(env, *c.forms);
    b.adapters = c.targets;
    ASSERT_FALSE(WriteRecordsFile(dir.path() + "/routes.json", c.routes, {}));
    ASSERT_FALSE(WriteRecordsFile(dir.path() + "/nics.json", c.sources, {}));
    Error err = restoreStaticRoutes(b, dir.path() + "/routes.json", dir.path() + "/nics.json");
    EXPECT_FALSE(err) << *err;
    EXPECT_EQ(testing::Journal(env), c.journal);
    EXPECT_NE(env.log.find(c.logHas), std::string::npos) << env.log;
  }
}

// The run counts trace where each case stops. An existing route counts as added, so the second
// route's failure ends at 5 runs, and the third route never runs. A failed delete ends at 3 runs.
// A failed metric still allows delete and add, for 4 runs. A destination that is no prefix is
// refused before route runs, at 3 runs.
TEST(RouteRestore, Failures) {
  const Records targets = {Nic("21", "00-50-56-AA-BB-01", "10.9.9.9", "False")};
  const Records sources = {Nic("12", "00-50-56-AA-BB-01", "10.0.0.5", "True")};
  const Records three = {Route("10.20.0.0/16", "10.0.0.254", "5", "12"),
                         Route("10.30.0.0/16", "10.0.0.254", "5", "12"),
                         Route("10.40.0.0/16", "10.0.0.254", "5", "12")};
  auto add = [](const char* net) {
    return std::vector<std::string>{"route", "add", net, "10.0.0.254", "IF", "21", "-p", "METRIC", "5"};
  };
  struct Case {
    const char* name;
    Records routes;
    std::vector<std::pair<std::vector<std::string>, Reply>> replies;
    std::string err;
    size_t runs;  // journal entries
  } cases[] = {
      {"an existing route counts as added; another failure stops the rest",
       three,
       {{add("10.20.0.0/16"), {"The object already exists.\r\n", 1}}, {add("10.30.0.0/16"), {"bad gateway", 1}}},
       "exit status 1",
       5},
      {"a failed deletion of the old routes",
       three,
       {{{"route", "delete", "*", "IF", "12"}, {"", 5}}},
       "exit status 5",
       3},
      {"a metric that fails is logged and passed over",
       {three[0]},
       {{{"powershell.exe", "-NoProfile", "-NonInteractive", "-Command",
          "Set-NetIPInterface -InterfaceIndex '21' -InterfaceMetric '25'"},
         {"", 1}}},
       "",
       4},
      {"an on-link route that exists counts as added",
       {Route("10.9.0.0/16", "Ethernet1", "10", "12"), three[0]},
       {{{"netsh", "interface", "ipv4", "add", "route", "prefix=10.9.0.0/16", "interface=21", "store=persistent",
          "metric=10"},
         {"The object already exists.\r\n\r\n", 1}}},
       "",
       5},
      {"a destination that is no prefix never reaches route",
       {Route("10.20.0.0/16 & calc", "10.0.0.254", "5", "12")},
       {},
       "refused route destination \"10.20.0.0/16 \\u0026 calc\": not an address prefix",
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testutil::TempDir dir;
    FakeEnv env;
    env.fallback = [](const std::vector<std::string>&) { return Reply{}; };
    // A reply's second field is the exit status: {"", 5} surfaces as "exit status 5".
    for (const auto& [argv, reply] : c.replies) env.Expect(argv, reply);
    RecordingBackend b(env, kPowerShellForms);
    b.adapters = targets;
    ASSERT_FALSE(WriteRecordsFile(dir.path() + "/routes.json", c.routes, {}));
    ASSERT_FALSE(WriteRecordsFile(dir.path() + "/nics.json", sources, {}));
    Error err = restoreStaticRoutes(b, dir.path() + "/routes.json", dir.path() + "/nics.json");
    EXPECT_EQ(err.value_or(""), c.err);
    EXPECT_EQ(env.calls.size(), c.runs) << ::testing::PrintToString(testing::Journal(env));
  }
}

// A "null" route dump means no routes, so the function returns before querying and the absent NIC
// dump is never read. A route field of the wrong type fails the route read. A readable route dump
// with an absent NIC dump fails naming that file, and a failing query returns its own error first.
TEST(RouteRestore, FilesAreReadOnlyWhenNeeded) {
  testutil::TempDir dir;
  FakeEnv env;
  RecordingBackend b(env, kPowerShellForms);
  const std::string empty = dir.Write("routes.json", "null");
  EXPECT_FALSE(restoreStaticRoutes(b, empty, dir.path() + "/absent.json"));
  EXPECT_TRUE(env.calls.empty());
  Error err = restoreStaticRoutes(b, dir.Write("r2.json", "[{\"network\": 5}]"), empty);
  ASSERT_TRUE(err);
  err = restoreStaticRoutes(b, dir.Write("r3.json", "[{}]"), dir.path() + "/absent.json");
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("absent.json"), std::string::npos);
  b.queryErr = "exit status 1";
  EXPECT_EQ(restoreStaticRoutes(b, dir.path() + "/r3.json", empty), "exit status 1");
}

}  // namespace
}  // namespace tidewire
