/*
 * Tests the three dumps and their netsh parsers against a fake environment. Each case registers
 * the answers for the netsh argvs it expects, runs the code, then checks the encoded records, the
 * argvs actually run and the log, and for whole dumps the file bytes. Answers use CRLF line ends
 * because the parsers depend on two things: the empty field a closing carriage return gives, and
 * the listing's last line being the empty text after the final line feed. The dump tests also
 * check that a failing step leaves an existing file untouched and that each dump queries the
 * adapters anew.
 */
#include "common/tidewire/dumps.h"

#include <gtest/gtest.h>

#include "tidewire/fake_backend.h"
#include "tidewire/fake_env.h"
#include "testutil/run.h"

namespace tidewire {
namespace {

using testing::FakeEnv;
using testing::RecordingBackend;

const std::vector<std::string> kShowAddresses = {"netsh", "interface", "ipv6", "show", "addresses"};
// The per-interface DNS lookup that runs for each flushed interface that has manual addresses and
// an adapter with that index.
std::vector<std::string> ShowDns(const std::string& index) {
  return {"netsh", "interface", "ipv6", "show", "dns", index};
}

// The head line reads None, so capture starts but no entry is kept, and the next line is no IPv6
// address, so the joined DNS text is empty.
const char* kDnsNone = "\r\nConfiguration for interface \"Ethernet0\"\r\n"
                       "    Statically Configured DNS Servers:    None\r\n"
                       "    Register with which suffix:           Primary only\r\n\r\n";

// Interface 12 holds an IPv4 and an IPv6 address in one IPAddress text and a Name with an
// ampersand, which shows how strings are escaped; interface 14 has no Name, so its record keeps
// only the keys it was given.
Records Adapters() {
  return {
      {{"Index", "1"}, {"InterfaceIndex", "12"}, {"MACAddress", "00:50:56:AA:BB:01"},
       {"IPAddress", "10.0.0.5 2001:db8::5"}, {"Name", "LAN & WAN"}},
      {{"Index", "2"}, {"InterfaceIndex", "14"}, {"MACAddress", "00:50:56:AA:BB:02"}, {"IPAddress", "10.1.0.5"}},
  };
}

// The records as the dump file holds them.
template <typename T>
Records AsWritten(const std::vector<T>& recs, Record (*encode)(const T&)) {
  Records out;
  for (const auto& r : recs) out.push_back(encode(r));
  return out;
}

// Builds a header, a blank line, the column heads and dashes, the rows, and a closing blank line,
// each ending in CRLF. The column heads and dashes hold no "Manual", so only rows can add an
// address, and the trailing CRLF keeps the rows off the listing's last line, which is never read
// as an address.
std::string Block(const std::string& header, const std::vector<std::string>& rows) {
  std::string s = header + "\r\n\r\nAddr Type  DAD State   Valid Life Pref. Life Address\r\n"
                           "---------  ----------- ---------- ---------- ------------------------\r\n";
  for (const auto& r : rows) s += r + "\r\n";
  return s + "\r\n";
}

// Each case feeds one listing with DNS answers registered for both adapters and checks the
// records, which DNS lookups actually ran (an unused registered answer is no failure), and whether
// the language warning was logged.
TEST(Ipv6Dump, AddressListing) {
  struct Case {
    const char* name;
    std::string listing;
    Records want;
    std::vector<std::string> dnsLookups;
    bool unread = false;  // a line says the listing's language is not read
  } cases[] = {
      {"two interfaces in listing order",
       "\r\n" + Block("Interface 14: Ethernet1", {"Manual     Preferred     infinite   infinite 2001:db8:1::7"}) +
           Block("Interface 12: Ethernet0", {"Manual     Preferred     infinite   infinite 2001:db8::5",
                                              "Other      Preferred     infinite   infinite fe80::1%12",
                                              "Manual     Preferred     infinite   infinite 2001:db8::6"}),
       {{{"DNS", ""}, {"IPv6address", "2001:db8:1::7"}, {"InterfaceIndex", "14"}, {"MACAddress", "00:50:56:AA:BB:02"}},
        {{"DNS", ""},
         {"IPv6address", "2001:db8::5,2001:db8::6"},
         {"InterfaceIndex", "12"},
         {"MACAddress", "00:50:56:AA:BB:01"}}},
       {"14", "12"}},
      {"only other address types",
       Block("Interface 12: Ethernet0", {"Dhcp       Preferred     1h         1h       2001:db8::9",
                                         "Other      Preferred     infinite   infinite fe80::1%12"}),
       {},
       {}},
      {"no adapter with that interface: an empty record",
       Block("Interface 99: Other", {"Manual     Preferred     infinite   infinite 2001:db8::5"}), {{}}, {}},
      {"the last line is never an address line",
       "Interface 12: Ethernet0\r\nManual     Preferred     infinite   infinite 2001:db8::5", {}, {}},
      {"a Manual line without an address column", Block("Interface 12: Ethernet0", {"Manual only"}), {}, {}},
      {"Manual before any header", "Manual     Preferred     infinite   infinite 2001:db8::5\r\n", {}, {}, true},
      {"another display language",
       "\r\n" + Block("Interface 12 : Ethernet0", {"Manuel     Préféré       infinite   infinite 2001:db8::5"}), {}, {},
       true},
      {"an empty listing", "\r\n\r\n", {}, {}},
  };
  // Worked cases: in the first, interface 12 yields 2001:db8::5 and ::6 as field 4 of its Manual
  // rows, and the Other row is skipped. A header with no matching adapter gives a record without
  // keys and no DNS lookup. "Manual only" splits into three fields, fewer than five, so it adds
  // nothing. "Interface 12 :" misses the header pattern because of the blank before the colon.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh per case, so one case's argvs and log do not carry into the next.
    FakeEnv env;
    env.Expect(kShowAddresses, {c.listing});
    env.Expect(ShowDns("12"), {kDnsNone});
    env.Expect(ShowDns("14"), {kDnsNone});
    // Without a closing line feed the Manual row is the listing's last line, which only flushes
    // interface 12 while its address list is still empty, so no record and no lookup follow.
    auto r = getStaticIpv6Config(DecodeAdapters(Adapters()));
    ASSERT_FALSE(r.err) << *r.err;
    EXPECT_EQ(AsWritten(r.value, EncodeIpv6), c.want);
    // The listing always runs first; DNS lookups follow in listing order, one per flushed
    // interface with addresses and a matching adapter.
    std::vector<std::vector<std::string>> want{kShowAddresses};
    for (const auto& i : c.dnsLookups) want.push_back(ShowDns(i));
    EXPECT_EQ(env.Argvs(), want);
    // A listing of CR-only lines counts as no text and logs nothing; only text without any
    // "Interface N:" header gives the warning.
    EXPECT_EQ(env.log.find("English form") != std::string::npos, c.unread) << env.log;
  }
}

// Lines are trimmed before matching, so the head may be indented. After it, every trimmed line
// that parses as IPv6 (neither IPv4 nor IPv4-mapped) is kept to the end of the output, and "None"
// on the head line is dropped.
TEST(Ipv6Dump, DnsServers) {
  struct Case {
    std::string output, want;
  } cases[] = {
      {kDnsNone, ""},
      {"    Statically Configured DNS Servers:    2001:db8::53\r\n"
       "                                          2001:db8::54\r\n"
       "    Register with which suffix:           Primary only\r\n",
       "2001:db8::53,2001:db8::54"},
      // IPv4 and other lines after the head are no IPv6 servers.
      {"Statically Configured DNS Servers:    2001:db8::53\r\n   10.0.0.1\r\n   ::ffff:10.0.0.1\r\n", "2001:db8::53"},
      // An empty rest on the head line stays an (empty) entry.
      {"Statically Configured DNS Servers:\r\n   2001:db8::53\r\n", ",2001:db8::53"},
      {"DNS servers configured through DHCP:  2001:db8::1\r\n", ""},
  };
  // The last case's head names DHCP servers rather than the static head, so capture never starts
  // and the result is empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    FakeEnv env;
    env.Expect(ShowDns("12"), {c.output});
    auto r = getIpv6DnsConfigForInterface("12");
    ASSERT_FALSE(r.err);
    EXPECT_EQ(r.value, c.want);
  }
}

// A failure in either netsh step must leave the existing file as it was, since the file is written
// only after the adapters, the listing and every DNS lookup succeeded.
TEST(Ipv6Dump, FailuresLeaveTheOldFile) {
  testutil::TempDir dir;
  // Seeded with "old" so that any write would show in the final read.
  const std::string path = dir.Write("v6.json", "old");
  struct Case {
    bool listingFails;
    std::string log;
  } cases[] = {
      {true, "Error while fetching IPv6 addresses: exit status 1\n"},
      {false,
       "Failed to fetch the static DNS entry for NIC with index 12: exit status 1\n"
       "Failed to fetch static IPv6 configuration for NIC with index 12: exit status 1\n"},
  };
  for (const auto& c : cases) {
    FakeEnv env;
    RecordingBackend b(env, kPowerShellForms);
    b.adapters = Adapters();
    // An argv without a registered answer fails with "exit status 1", as the expected errors show.
    // The first case leaves the listing unanswered; the second answers it but not the DNS lookup
    // for 12.
    if (!c.listingFails)
      env.Expect(kShowAddresses, {Block("Interface 12: E", {"Manual  Preferred  infinite  infinite  2001:db8::5"})});
    Error err = dumpStaticIpv6Config(b, path);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "exit status 1");
    // The DNS failure is logged twice: first by the DNS lookup with its index, then by the listing
    // loop as it returns the same error.
    EXPECT_EQ(env.log, c.log);
    EXPECT_EQ(testutil::ReadFile(path), "old");
  }
}

// A blank line, the column heads and the dashes make three lines, which is why route rows are read
// from the fourth line on.
const char* kRouteHead = "\r\nPublish  Type      Met  Prefix                    Idx  Gateway/Interface Name\r\n"
                         "-------  --------  ---  ------------------------  ---  ------------------------\r\n";

TEST(RouteDump, PersistentRouteLines) {
  FakeEnv env;
  // The prose line also splits into more than seven fields, but its fifth field "seven" is not
  // decimal, so it is skipped; the last row lacks a closing CRLF, gives only six fields and is
  // dropped too.
  env.Expect({"netsh", "interface", "ipv4", "show", "route", "store=persistent"},
             {std::string(kRouteHead) +
              "No       Manual    1    0.0.0.0/0                  12  10.0.0.1\r\n"
              "No       Manual    5    10.20.0.0/16               12  10.0.0.254\r\n"
              "No       Manual    Default 10.30.0.0/16            0  10.0.0.253\r\n"
              "No       Manual    1    10.40.0.0/16               12  Ethernet 2\r\n"
              "No       Manual    7    10.60.0.0/16               77  10.0.0.2\r\n"
              "Text of more than seven words is not a route line\r\n"
              "No       Manual    1    10.50.0.0/16               14  10.1.0.1"});
  // "Local Area  Connection" keeps its double blank because the gateway is cut from the raw line,
  // not rebuilt from fields.
  env.Expect({"netsh", "interface", "ipv6", "show", "route", "store=persistent"},
             {std::string(kRouteHead) + "No       Manual    256  ::/0                       14  fe80::1\r\n" +
              "No       Manual    256  fe80::/64                  12  Local Area  Connection\r\n"});
  auto r = getPersistentRoutes(DecodeAdapters(Adapters()));
  ASSERT_FALSE(r.err);
  auto route = [](const char* gw, const char* idx, const char* ip, const char* mac, const char* metric,
                  const char* net) {
    return Record{{"gateway", gw}, {"interfaceindex", idx}, {"ipaddress", ip},
                  {"macaddress", mac}, {"metric", metric}, {"network", net}};
  };
  // IPv4 routes come before IPv6 ones, each in listing order.
  Records want = {
      route("10.0.0.254", "12", "10.0.0.5 2001:db8::5", "00:50:56:AA:BB:01", "5", "10.20.0.0/16"),
      route("10.0.0.253", "0", "", "", "Default", "10.30.0.0/16"),
      // An on-link route shows the interface's name, blanks and all.
      route("Ethernet 2", "12", "10.0.0.5 2001:db8::5", "00:50:56:AA:BB:01", "1", "10.40.0.0/16"),
      route("10.0.0.2", "77", "", "", "7", "10.60.0.0/16"),
      route("fe80::1", "14", "10.1.0.5", "00:50:56:AA:BB:02", "256", "::/0"),
      route("Local Area  Connection", "12", "10.0.0.5 2001:db8::5", "00:50:56:AA:BB:01", "256", "fe80::/64"),
  };
  EXPECT_EQ(AsWritten(r.value, EncodeRoute), want);

  // A failing listing: its error, no file.
  FakeEnv env2;
  // With no answer registered for any netsh argv, the dump fails with the fake's exit status and
  // writes nothing to the log.
  RecordingBackend b(env2, kPowerShellForms);
  testutil::TempDir dir;
  Error err = dumpPersistentRoutes(b, dir.path() + "/r.json");
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, "exit status 1");
  EXPECT_EQ(env2.log, "");
}

// wmi-tidewire's NIC dump holds every property that the query returned,
// also those no restore reads; a record without "Name" stays without it.
TEST(Dumps, NicDumpWritesTheRecordsAsQueried) {
  testutil::TempDir dir;
  FakeEnv env;
  RecordingBackend b(env, kWmicForms);
  // Properties no restore reads, such as Caption and ServiceName, still reach the file, one key
  // per line with a four-space indent inside each object.
  b.adapters = {{{"Caption", "[00000001] Intel(R) 82574L"}, {"IPEnabled", "TRUE"}, {"Index", "1"},
                 {"ServiceName", "e1i65x64"}}};
  ASSERT_FALSE(dumpNicConfig(b, dir.path() + "/nics.json"));
  EXPECT_EQ(dir.Read("nics.json"),
            "[\n    {\n"
            "        \"Caption\": \"[00000001] Intel(R) 82574L\",\n"
            "        \"IPEnabled\": \"TRUE\",\n"
            "        \"Index\": \"1\",\n"
            "        \"ServiceName\": \"e1i65x64\"\n"
            "    }\n]\n");
}

// The three files of one source machine, byte for byte.
TEST(Dumps, FilesOfOneMachine) {
  testutil::TempDir dir;
  FakeEnv env;
  RecordingBackend b(env, kPowerShellForms);
  b.adapters = Adapters();
  // Only interface 12 is listed, so the IPv6 dump looks up DNS for 12 alone and v6.json holds one
  // record.
  env.Expect(kShowAddresses, {Block("Interface 12: Ethernet0", {"Manual  Preferred  infinite  infinite  2001:db8::5"})});
  env.Expect(ShowDns("12"), {"Statically Configured DNS Servers:    2001:db8::53\r\n"});
  env.Expect({"netsh", "interface", "ipv4", "show", "route", "store=persistent"},
             {std::string(kRouteHead) + "No       Manual    5    10.20.0.0/16               12  10.0.0.254\r\n"});
  // The head alone leaves as the fourth line the empty text after the last line feed, which has
  // too few fields, so no IPv6 route is written.
  env.Expect({"netsh", "interface", "ipv6", "show", "route", "store=persistent"}, {kRouteHead});
  b.rules.dumpStrings = {true, false};
  ASSERT_FALSE(dumpNicConfig(b, dir.path() + "/nics.json"));
  ASSERT_FALSE(dumpStaticIpv6Config(b, dir.path() + "/v6.json"));
  ASSERT_FALSE(dumpPersistentRoutes(b, dir.path() + "/routes.json"));
  EXPECT_EQ(dir.Read("nics.json"),
            "[\n    {\n"
            "        \"IPAddress\": \"10.0.0.5 2001:db8::5\",\n"
            "        \"Index\": \"1\",\n"
            "        \"InterfaceIndex\": \"12\",\n"
            "        \"MACAddress\": \"00:50:56:AA:BB:01\",\n"
            "        \"Name\": \"LAN \\u0026 WAN\"\n"
            "    },\n    {\n"
            "        \"IPAddress\": \"10.1.0.5\",\n"
            "        \"Index\": \"2\",\n"
            "        \"InterfaceIndex\": \"14\",\n"
            "        \"MACAddress\": \"00:50:56:AA:BB:02\"\n"
            "    }\n]\n");
  EXPECT_EQ(dir.Read("v6.json"),
            "[\n    {\n"
            "        \"DNS\": \"2001:db8::53\",\n"
            "        \"IPv6address\": \"2001:db8::5\",\n"
            "        \"InterfaceIndex\": \"12\",\n"
            "        \"MACAddress\": \"00:50:56:AA:BB:01\"\n"
            "    }\n]\n");
  EXPECT_EQ(dir.Read("routes.json"),
            "[\n    {\n"
            "        \"gateway\": \"10.0.0.254\",\n"
            "        \"interfaceindex\": \"12\",\n"
            "        \"ipaddress\": \"10.0.0.5 2001:db8::5\",\n"
            "        \"macaddress\": \"00:50:56:AA:BB:01\",\n"
            "        \"metric\": \"5\",\n"
            "        \"network\": \"10.20.0.0/16\"\n"
            "    }\n]\n");
  // Each dump asks for the adapters itself.
  EXPECT_EQ(testing::Journal(env),
            (std::vector<std::string>{"<query>", "<query>", "netsh interface ipv6 show addresses",
                                      "netsh interface ipv6 show dns 12", "<query>",
                                      "netsh interface ipv4 show route store=persistent",
                                      "netsh interface ipv6 show route store=persistent"}));
}

}  // namespace
}  // namespace tidewire
