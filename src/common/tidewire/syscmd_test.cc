/*
 * Tests the system-command wrappers against a FakeEnv that records each argv, each wait and the
 * log, and answers with canned replies. The tests cover three things: how RetryCommand numbers its
 * attempts and spaces its waits, the exact argv each netsh, powershell.exe and route wrapper
 * builds, and that a value of the wrong kind stops its command before any process is started.
 */
#include "common/tidewire/syscmd.h"

#include <gtest/gtest.h>

#include "tidewire/fake_env.h"

namespace tidewire {
namespace {

using Argv = std::vector<std::string>;
using testing::FakeEnv;

// Only InterfaceIndex reaches the commands: the argvs below carry "12" and never the adapter Index
// "7".
NIC Nic(std::string ifIndex) {
  return NewNIC(DecodeAdapter({{"Index", "7"}, {"InterfaceIndex", std::move(ifIndex)}}));
}

// Attempts are numbered from one; a success ends them, else the last
// failure is the result; the waits between them double up to the cap.
TEST(RetryCommand, NumberedAttemptsWaitsAndLastError) {
  using std::chrono::seconds;
  struct Case {
    int attempts;
    // Attempts are numbered from 1, so 0 never matches and every attempt fails.
    int succeedOn;  // 0: never
    std::vector<int> numbers;
    // With attempts 5, wait 1 s and cap 2 s there are four waits between five attempts: 1 s, then
    // 2 s, then the cap keeps 2 s, 2 s. With attempts 0 there is still one attempt and no wait.
    std::vector<std::chrono::nanoseconds> sleeps;
    Error err;
  } cases[] = {
      {3, 0, {1, 2, 3}, {seconds(1), seconds(2)}, "failure 3"},
      {3, 2, {1, 2}, {seconds(1)}, {}},
      {5, 0, {1, 2, 3, 4, 5}, {seconds(1), seconds(2), seconds(2), seconds(2)}, "failure 5"},
      {0, 0, {1}, {}, "failure 1"},
  };
  for (const auto& c : cases) {
    // A fresh FakeEnv for each case, so sleeps and calls do not carry over from the previous case.
    FakeEnv env;
    std::vector<int> numbers;
    Error err = RetryCommand({c.attempts, seconds(1), seconds(2)}, [&](int attempt) -> Error {
      numbers.push_back(attempt);
      if (attempt == c.succeedOn) return std::nullopt;
      return "failure " + std::to_string(attempt);
    });
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(env.sleeps, c.sleeps);
    EXPECT_EQ(err, c.err);
  }
}

TEST(Ipv6Commands, OneNetshRunPerItem) {
  FakeEnv env;
  // Any argv without an Expect gets a success with empty output.
  env.fallback = [](const Argv&) { return testing::Reply{}; };
  EXPECT_FALSE(enableStaticIPv6(Nic("12"), {"2001:db8::5/64", "fe80::1/64"}));
  // Metrics pair with gateways by position: only fe80::1 gets metric=256, and the other two get no
  // metric argument.
  EXPECT_FALSE(setIpv6Gateway(Nic("12"), {"fe80::1", "fe80::2", "fe80::3"}, {"256"}));
  // The empty part between the commas gives no command, and the empty string on the next line
  // gives none at all.
  EXPECT_FALSE(setIpv6Dns(Nic("12"), "2001:db8::53,,2001:db8::54"));
  EXPECT_FALSE(setIpv6Dns(Nic("12"), ""));
  EXPECT_EQ(env.Argvs(), (std::vector<Argv>{
                             {"netsh", "interface", "ipv6", "set", "address", "12", "2001:db8::5/64"},
                             {"netsh", "interface", "ipv6", "set", "address", "12", "fe80::1/64"},
                             {"netsh", "interface", "ipv6", "add", "route", "::/0", "12", "fe80::1", "metric=256"},
                             {"netsh", "interface", "ipv6", "add", "route", "::/0", "12", "fe80::2"},
                             {"netsh", "interface", "ipv6", "add", "route", "::/0", "12", "fe80::3"},
                             {"netsh", "interface", "ipv6", "add", "dnsservers", "12", "2001:db8::53"},
                             {"netsh", "interface", "ipv6", "add", "dnsservers", "12", "2001:db8::54"},
                         }));
}

TEST(Ipv6Commands, FirstFailureStopsAndIsReturned) {
  FakeEnv env;
  // Only the first server fails, so the second command is never run.
  env.Expect({"netsh", "interface", "ipv6", "add", "dnsservers", "12", "2001:db8::53"}, {"", 1});
  auto err = setIpv6Dns(Nic("12"), "2001:db8::53,2001:db8::54");
  EXPECT_EQ(err, "exit status 1");
  EXPECT_EQ(env.calls.size(), 1u);
  EXPECT_NE(env.log.find("Error while setting IPv6 DNS: exit status 1"), std::string::npos);
}

TEST(Ipv6Commands, HostileValuesNeverReachNetsh) {
  struct Case {
    const char* ifIndex;
    std::vector<std::string> addrs;
  } cases[] = {
      {"12 store=persistent", {"2001:db8::5/64"}},
      {"12", {"2001:db8::5/64 store=active"}},
      {"12", {"x'; Remove-Item C:\\ -Recurse; '"}},
      {"12", {"2001:db8::5/-1"}},
  };
  for (const auto& c : cases) {
    FakeEnv env;
    EXPECT_TRUE(enableStaticIPv6(Nic(c.ifIndex), c.addrs));
    EXPECT_TRUE(env.calls.empty());
    EXPECT_NE(env.log.find("refused"), std::string::npos);
  }
  FakeEnv env;
  // One env is shared by both calls, so zero calls proves that the metric and the DNS server were
  // each refused.
  EXPECT_TRUE(setIpv6Gateway(Nic("12"), {"fe80::1"}, {"1 store=active"}));
  EXPECT_TRUE(setIpv6Dns(Nic("12"), "$(calc)"));
  EXPECT_TRUE(env.calls.empty());
}

TEST(InterfaceMetric, LiteralsThroughPowerShellExe) {
  FakeEnv env;
  env.fallback = [](const Argv&) { return testing::Reply{"ignored", 0}; };
  EXPECT_FALSE(setInterfaceMetric("12", "25"));
  // Both values are wrapped in single quotes inside the one -Command string.
  EXPECT_EQ(env.Argvs(), (std::vector<Argv>{{"powershell.exe", "-NoProfile", "-NonInteractive", "-Command",
                                             "Set-NetIPInterface -InterfaceIndex '12' -InterfaceMetric '25'"}}));
  // A metric holding a quote is refused, so the count stays at the single earlier call.
  EXPECT_TRUE(setInterfaceMetric("12", "25'; Stop-Computer; '"));
  EXPECT_EQ(env.calls.size(), 1u);
}

TEST(Routes, AddAndDeleteForms) {
  FakeEnv env;
  env.fallback = [](const Argv&) { return testing::Reply{"OK!", 0}; };
  EXPECT_FALSE(routeAdd("10.1.0.0/16", "10.0.0.1", "12", "25").err);
  // The "Default" metric adds no METRIC pair to the argv.
  EXPECT_FALSE(routeAdd("::/0", "fe80::1", "12", "Default").err);
  EXPECT_FALSE(routeDeleteAll("9"));
  EXPECT_EQ(env.Argvs(), (std::vector<Argv>{
                             {"route", "add", "10.1.0.0/16", "10.0.0.1", "IF", "12", "-p", "METRIC", "25"},
                             {"route", "add", "::/0", "fe80::1", "IF", "12", "-p"},
                             {"route", "delete", "*", "IF", "9"},
                         }));
}

TEST(Routes, DumpedValuesOfTheWrongKindAreRefused) {
  struct Case {
    const char *network, *gateway, *ifIndex, *metric;
  } cases[] = {
      {"-f", "10.0.0.1", "12", "25"},
      {"10.1.0.0/16", "-f", "12", "25"},
      {"10.1.0.0/16", "10.0.0.1", "-f", "25"},
      {"10.1.0.0/16", "10.0.0.1", "12", "-f"},
      {"10.1.0.0/16", "10.0.0.1", "12", ""},
      {"10.1.0.0/16 ", "10.0.0.1", "12", "25"},
  };
  for (const auto& c : cases) {
    FakeEnv env;
    auto r = routeAdd(c.network, c.gateway, c.ifIndex, c.metric);
    EXPECT_TRUE(r.err);
    EXPECT_TRUE(env.calls.empty()) << c.network << " " << c.gateway << " " << c.ifIndex << " " << c.metric;
  }
  FakeEnv env;
  // "*" is refused as an interface index, even though the delete form uses "*" as its network.
  EXPECT_TRUE(routeDeleteAll("*"));
  EXPECT_TRUE(env.calls.empty());
}

TEST(Routes, FailureKeepsOutputForTheCaller) {
  FakeEnv env;
  env.Expect({"route", "add", "10.1.0.0/16", "10.0.0.1", "IF", "12", "-p"},
             {"The route addition failed: The object already exists.\r\n", 1});
  auto r = routeAdd("10.1.0.0/16", "10.0.0.1", "12", "Default");
  // A nonzero exit becomes the error, while the command's output still reaches the caller.
  EXPECT_EQ(r.err, "exit status 1");
  EXPECT_NE(r.output.find("The object already exists"), std::string::npos);
}

}  // namespace
}  // namespace tidewire
