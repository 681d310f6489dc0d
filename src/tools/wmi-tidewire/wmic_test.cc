/*
 * Tests WmicBackend and the wmic value helpers against a FakeEnv, which records each command's
 * argv, capture mode and sleeps, and answers from replies scripted with Expect or from a fallback.
 * In these tests a command with no scripted reply comes back as "exit status 1". Each test checks
 * the exact argv built, how wmic's list output becomes records, and how many attempts and sleeps
 * each operation makes. The FakeEnv is built before the backend is called and read afterwards.
 */
#include "tools/wmi-tidewire/wmic.h"

#include <gtest/gtest.h>

#include "common/tidewire/cli.h"
#include "tidewire/fake_env.h"

namespace tidewire {
namespace {

using Argv = std::vector<std::string>;
using testing::FakeEnv;
using testing::Reply;

TEST(WmiGet, ListFormatRecordsAndNames) {
  FakeEnv env;
  // wmic's list output ends lines with "\r\r\n" and separates records with blank lines. Values
  // keep their inner spaces, so " corp " stays as it is.
  env.Expect({"wmic", "nicconfig", "get", "/format:list"},
             {"\r\r\n\r\r\nIndex=1\r\r\nIPAddress={\"10.0.0.5\",\"fe80::1\"}\r\r\nDNSDomain= corp \r\r\n\r\r\n"
              "Index=2\r\r\nIPEnabled=FALSE\r\r\n\r\r\nIndex=3",
              0});
  // Each kept record's Index leads to a second wmic query for its connection name, which is added
  // to the record as Name. The dropped third record gets no such query.
  env.Expect({"wmic", "nic", "where", "index=1", "get", "netconnectionid", "/format:list"},
             {"\r\r\n\r\r\nNetConnectionID=Подключение по локальной сети\r\r\n\r\r\n", 0});
  env.Expect({"wmic", "nic", "where", "index=2", "get", "netconnectionid", "/format:list"},
             {"\r\r\nNetConnectionID=\r\r\n\r\r\n", 0});
  // The adapter whose NetConnectionID is blank gets Name "", not a missing key.
  auto r = WmicBackend().QueryAdapters();
  ASSERT_FALSE(r.err);
  ASSERT_EQ(r.value.size(), 2u);  // the unclosed third record is dropped
  EXPECT_EQ(r.value[0].record(), (Record{{"Index", "1"},
                                       {"IPAddress", "{\"10.0.0.5\",\"fe80::1\"}"},
                                       {"DNSDomain", " corp "},
                                       {"Name", "Подключение по локальной сети"}}));
  EXPECT_EQ(r.value[1].record(), (Record{{"Index", "2"}, {"IPEnabled", "FALSE"}, {"Name", ""}}));
  // Every query, the name lookups included, captures stdout only.
  for (const auto& c : env.calls) EXPECT_EQ(c.capture, platform::Capture::kStdout);
}

TEST(WmiGet, FailureIsTheProcessFailure) {
  FakeEnv env;
  // A reply whose third field is set makes the run itself fail, rather than giving an exit status.
  env.Expect({"wmic", "computersystem", "get", "manufacturer", "/format:list"}, {"", 0, true});
  auto r = WmicBackend().QueryManufacturer();
  ASSERT_TRUE(r.err);
  // The error is the process failure's own text, which starts with exec: "wmic". A single call
  // with no sleep shows that queries make one attempt.
  EXPECT_EQ(r.err->rfind("exec: \"wmic\"", 0), 0u) << *r.err;
  EXPECT_EQ(env.calls.size(), 1u);
  EXPECT_TRUE(env.sleeps.empty());
}

// The method calls below filter on Index (index=7), never on InterfaceIndex.
NIC Nic() { return NewNIC(DecodeAdapter({{"Index", "7"}, {"InterfaceIndex", "12"}})); }

TEST(WmicMethods, CommandForms) {
  FakeEnv env;
  // The fallback answers every command as successful, so only the argv forms are compared.
  env.fallback = [](const Argv&) { return Reply{"Method execution successful.", 0}; };
  WmicBackend b;
  EXPECT_FALSE(b.enableStatic(Nic(), {"10.0.0.5", "10.0.0.6"}, {"255.255.255.0", "255.255.0.0"}));
  EXPECT_FALSE(b.setGateways(Nic(), {"10.0.0.1"}, {}));
  EXPECT_FALSE(b.setDNSServerSearchOrder(Nic(), {"10.0.0.2"}));
  EXPECT_FALSE(b.setDNSSuffixSearchOrder(Nic(), {}));
  EXPECT_FALSE(b.setDNSDomain(Nic(), "corp.example"));
  EXPECT_FALSE(b.setDynamicDNSRegistration(Nic(), "TRUE", "TRUE"));
  const Argv w{"wmic", "nicconfig", "where", "index=7", "call"};
  auto with = [&](Argv tail) {
    Argv a = w;
    a.insert(a.end(), tail.begin(), tail.end());
    return a;
  };
  // Lists become "(a,b)" and an empty list becomes "()", as with SetGateways' empty metrics. An
  // empty DNS suffix list is sent without the where filter. The two registration flags go as bare
  // values joined by a comma.
  EXPECT_EQ(env.Argvs(), (std::vector<Argv>{
                             with({"EnableStatic", "(10.0.0.5,10.0.0.6),(255.255.255.0,255.255.0.0)"}),
                             with({"SetGateways", "(10.0.0.1),()"}),
                             with({"SetDNSServerSearchOrder", "(10.0.0.2)"}),
                             {"wmic", "nicconfig", "call", "SetDNSSuffixSearchOrder", "()"},
                             with({"SetDNSDomain", "corp.example"}),
                             with({"SetDynamicDNSRegistration", "TRUE,TRUE"}),
                         }));
}

// Commas and parentheses force quoting, so a value can neither add an argument nor close a list.
// Backslash and double quote are escaped, and a line break cannot be sent at all.
TEST(WmicMethods, ValuesCannotAddArgumentsOrEndLists) {
  EXPECT_EQ(WmicValue("a,b"), "\"a,b\"");
  EXPECT_EQ(WmicValue("x) , (y"), "\"x) , (y\"");
  EXPECT_EQ(WmicValue("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\"");
  EXPECT_EQ(WmicValue("a\nb"), std::nullopt);
  EXPECT_EQ(WmicList({"10.0.0.5),(1.1.1.1"}), "(\"10.0.0.5),(1.1.1.1\")");
  FakeEnv env;
  WmicBackend b;
  // A domain holding CR/LF and an Index that is more than a plain number are both refused before
  // any command runs.
  EXPECT_TRUE(b.setDNSDomain(Nic(), "a\r\nb"));
  EXPECT_TRUE(b.setDNSDomain(NewNIC(DecodeAdapter({{"Index", "7 or 1=1"}})), "x"));
  EXPECT_TRUE(env.calls.empty());
}

TEST(WmicRename, QuotedNameAndThreeTries) {
  WmicBackend b;
  {
    FakeEnv env;
    // The new name goes as one argument, between double quotes, after a separate "=".
    env.Expect({"wmic", "NIC", "where", "index=7", "set", "NetConnectionID", "=", "\"イーサネット 2\""}, {"ok", 0});
    EXPECT_FALSE(b.setNICName(Nic(), "イーサネット 2"));
    EXPECT_EQ(env.calls.size(), 1u);
  }
  {
    FakeEnv env;
    // Renames try three times and sleep after each failed try, the last one included, then return
    // the last failure. The quote and backslash in the name arrive escaped.
    EXPECT_EQ(b.setNICName(Nic(), "a\"b\\"), "exit status 1");
    ASSERT_EQ(env.calls.size(), 3u);
    EXPECT_EQ(env.calls[0].argv.back(), "\"a\\\"b\\\\\"");
    EXPECT_EQ(env.sleeps.size(), 3u);
  }
  FakeEnv env;
  // An empty name is refused with its own text, and no command runs.
  EXPECT_EQ(b.setNICName(Nic(), ""), "Empty NIC Label");
  EXPECT_TRUE(env.calls.empty());
}

TEST(WmicRegistry, OneAttemptAndFailuresReturned) {
  const std::string guid = "{11111111-2222-3333-4444-555555555555}";
  WmicBackend b;
  FakeEnv env;
  // A well-formed GUID runs one reg command, and its failure is returned without a retry.
  EXPECT_EQ(b.deleteNameRegistryEntry(guid), "exit status 1");
  // A setting ID that is not a GUID runs nothing and reports no error: the call count of 2 holds
  // only the first and the last command.
  EXPECT_FALSE(b.deleteNameRegistryEntry("not-a-guid"));
  env.Expect({"reg", "add", "HKLM\\X\\" + guid, "/v", "IPAddress", "/f"}, {"done", 0});
  EXPECT_FALSE(b.deleteRegistryEntry("HKLM\\X\\" + guid, "IPAddress"));
  EXPECT_EQ(env.calls.size(), 2u);
  EXPECT_TRUE(env.sleeps.empty());
}

}  // namespace
}  // namespace tidewire

namespace tidewire {
namespace {

TEST(WmicReports, ExactCapitalsAndOwnTexts) {
  WmicBackend b;
  FakeEnv env;
  // The flags here read True and False, not TRUE and FALSE as in the first test. Under exact
  // capitals the adapter does not count as static, so the report gives the profile's own text.
  env.Expect({"wmic", "nicconfig", "get", "/format:list"},
             {"\r\r\nIPEnabled=True\r\r\nDHCPEnabled=False\r\r\nIPAddress={\"10.0.0.5\"}\r\r\n\r\r\n", 0});
  EXPECT_EQ(printStaticIPs(b), "No static IPs");
  env.Expect({"wmic", "computersystem", "get", "manufacturer", "/format:list"},
             {"\r\r\nManufacturer=Acme\r\r\n\r\r\n", 0});
  // Clearing the log leaves only the manufacturer's line to compare.
  env.log.clear();
  EXPECT_FALSE(printManufacturer(b));
  EXPECT_EQ(env.log, "Acme\n");
}

}  // namespace
}  // namespace tidewire
