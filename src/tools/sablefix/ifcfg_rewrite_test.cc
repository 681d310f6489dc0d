/*
 * Tests the ifcfg fallback rewrite. The Fallback fixture's Rewrite builds an env store and the NIC
 * lookup tables, runs the rewrite with stdout captured and returns the re-encoded file. The cases
 * cover the keys written, where the gap rule stops the scan, DNS numbering, the exact console
 * lines and the two failures.
 */
#include "tools/sablefix/ifcfg_rewrite.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/sablefix/confstore/codec.h"
#include "tools/sablefix/setfrommeta_testing.h"

namespace sablefix {
namespace {

using ::testing::HasSubstr;
using testing_nics::Ip;
using testing_nics::Nic;
using testing_nics::StoreOf;

// The DNS key counter is process-wide and Rewrite changes DebugLevel, so each test resets the
// counter and restores the level.
class Fallback : public ::testing::Test {
 protected:
  void SetUp() override {
    LnfIcCurrentDnsIndex = 1;
    saved_level_ = DebugLevel;
  }
  void TearDown() override { DebugLevel = saved_level_; }

  // Runs the rewrite over `file` with the NIC's entries; returns the dotenv
  // text the write-back would produce, and the console lines in `log`. A
  // failure goes to `failed` when given; otherwise the rewrite must succeed.
  std::string Rewrite(const std::string& file, const std::vector<models::VMCustomizedIPInfo>& ips,
                      std::string* log = nullptr, unsigned level = 5, Outcome* failed = nullptr) {
    // An env store, the store type that lnf_ifcfg maps to.
    auto store = StoreOf("env", file);
    SrcIpToIpInfo table;
    SrcIpToIsConfigured configured;
    std::vector<std::optional<models::VMCustomizedIPInfo>> list(ips.begin(), ips.end());
    getIpInfoFinders(Nic("m", list), table, configured);
    DebugLevel = level;
    testing::internal::CaptureStdout();
    StrategyResult r = setNicInfoFromMeta_LnfIcFallback(store, table, configured);
    std::string out = testing::internal::GetCapturedStdout();
    if (log) *log = out;
    // When failed is given, the outcome is handed back and none of the write-back checks run.
    if (failed) {
      *failed = r.failed;
      return "";
    }
    EXPECT_FALSE(r.failed) << r.failed.err;
    EXPECT_TRUE(r.doWrite);
    std::string text;
    // The expected texts show the encoder emitting keys in sorted order.
    EXPECT_FALSE(confstore::EncodeDotenv(store.AllSettings(), text));
    return text;
  }

  unsigned saved_level_ = 0;
};

TEST_F(Fallback, StaticFileGetsTargetGatewayDnsAndBootprotoNone) {
  // IPADDR0 matches the source, so it takes the target in its own slot, and the prefix 24 is
  // written as the integer.
  std::string out = Rewrite("BOOTPROTO=static\nIPADDR0=10.0.0.5\nPREFIX0=24\n",
                            {Ip("10.0.0.5", "192.168.1.10", 24, "192.168.1.1", "8.8.8.8,8.8.4.4")});
  EXPECT_EQ(out,
            "BOOTPROTO=none\nDNS1=8.8.8.8\nDNS2=8.8.4.4\nGATEWAY=192.168.1.1\nIPADDR0=192.168.1.10\nPEERDNS=no\n"
            "PREFIX0=24\n");
}

// Which indexes the scan sees, where it stops and where the unmatched
// addresses land.
TEST_F(Fallback, GapRuleTraces) {
  // Trace of "0 and 2": -1 is missing (gap 0, then 1), 0 matches (gap 1, next add at 1), 1 is
  // missing (gap 2), 2 matches (next add at 3) and 3 is missing (gap 2). At index 4 the gap of 2
  // stops the scan, and the unmatched addresses go to 3 and 4.
  struct Case {
    std::string name;
    std::vector<int> present;    // indexes the scan finds, each with a NIC entry
    std::string stopLine;        // the scan's last line
    std::vector<int> addedAt;    // indexes of the two unmatched addresses
    std::vector<int> untouched;  // indexes in the file that the scan never reaches
  } cases[] = {
      {"none", {}, "No more LNF-IP after index:[2] and missingIndexgap:[3]", {-1, 0}, {}},
      {"unnumbered only", {-1}, "No more LNF-IP after index:[2] and missingIndexgap:[3]", {0, 1}, {}},
      {"0 and 2", {0, 2}, "No more LNF-IP after index:[4] and missingIndexgap:[2]", {3, 4}, {}},
      {"1 only", {1}, "No more LNF-IP after index:[3] and missingIndexgap:[2]", {2, 3}, {}},
      {"0 and 3", {0}, "No more LNF-IP after index:[2] and missingIndexgap:[2]", {1, 2}, {3}},
      {"3 only", {}, "No more LNF-IP after index:[2] and missingIndexgap:[3]", {-1, 0}, {3}},
  };
  auto key = [](const char* stem, int i) { return std::string(stem) + (i < 0 ? "" : std::to_string(i)); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LnfIcCurrentDnsIndex = 1;
    std::string file = "BOOTPROTO=static\n";
    std::vector<models::VMCustomizedIPInfo> ips;
    for (int i : c.present) {
      std::string src = "10.0.0." + std::to_string(i + 2);
      file += key("IPADDR", i) + "=" + src + "\n" + key("PREFIX", i) + "=8\n";
      ips.push_back(Ip(src, "172.16.0." + std::to_string(i + 2), 16));
    }
    for (int i : c.untouched) file += key("IPADDR", i) + "=10.9.9.9\n";
    // An entry the scan never reaches has no NIC entry and is not looked up.
    ips.push_back(Ip("10.1.0.1", "192.168.0.1", 24));
    ips.push_back(Ip("10.1.0.2", "192.168.0.2", 24));
    std::string log;
    std::string out = Rewrite(file, ips, &log);
    EXPECT_THAT(log, HasSubstr("2> " + c.stopLine + ", exiting the IP matching in the LNF.\n"));
    for (int i : c.present) EXPECT_THAT(out, HasSubstr(key("IPADDR", i) + "=172.16.0." + std::to_string(i + 2) + "\n"));
    EXPECT_THAT(out, HasSubstr(key("IPADDR", c.addedAt[0]) + "=192.168.0.1\n"));
    EXPECT_THAT(out, HasSubstr(key("IPADDR", c.addedAt[1]) + "=192.168.0.2\n"));
    EXPECT_THAT(log, HasSubstr("Adding unmatched meta-srcIP:[10.1.0.1] to LNF at index:[" +
                               std::to_string(c.addedAt[0]) + "]"));
    for (int i : c.untouched) EXPECT_THAT(out, HasSubstr(key("IPADDR", i) + "=10.9.9.9\n"));
  }
}

// Index 1 with gap 2 passes because the stricter limit starts at index 2; index 100 with gap 2
// stops.
TEST(GapRule, AllowedGaps) {
  struct Case {
    int i, gap;
    bool allowed;
  } cases[] = {
      {-1, 0, true}, {0, 1, true}, {1, 2, true}, {1, 3, false}, {2, 1, true},
      {2, 2, false}, {2, 3, false}, {100, 1, true}, {100, 2, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAllowedGapOfIpIndex_LnfIc(c.i, c.gap), c.allowed) << c.i << "," << c.gap;
}

TEST_F(Fallback, DnsKeysContinueAcrossAddressesAndOldHigherKeysSurvive) {
  // No IPADDR key exists, so both entries are unmatched and land at the unnumbered slot and at 0.
  // The first entry has no DNS servers but still takes DNS1 and blanks it, the second takes DNS2,
  // and DNS3 from the file is never reached.
  std::string out = Rewrite("BOOTPROTO=dhcp\nDNS1=1.1.1.1\nDNS3=9.9.9.9\nGATEWAY=10.0.0.254\n",
                            {Ip("10.0.0.5", "192.168.1.10", 24), Ip("10.0.0.6", "192.168.1.11", 25, "192.168.1.1",
                                                                    "8.8.8.8")});
  // The first entry's empty gateway wins: only the first written entry sets it.
  EXPECT_EQ(out,
            "BOOTPROTO=none\nDNS1=\nDNS2=8.8.8.8\nDNS3=9.9.9.9\nGATEWAY=\nIPADDR=192.168.1.10\nIPADDR0=192.168.1.11\n"
            "PEERDNS=no\nPREFIX=24\nPREFIX0=25\n");
}

TEST_F(Fallback, ConsoleLinesOfOneRewrite) {
  std::string log;
  Rewrite("BOOTPROTO=static\nIPADDR=10.0.0.5\nPREFIX=8\n", {Ip("10.0.0.5", "192.168.1.10", 24, "192.168.1.1", "8.8.8.8")},
          &log);
  // Index 0 shows gap 2 because the match at -1 set the gap to 1 and the step before the log
  // raised it. GATEWAY and PEERDNS come before the address because the first entry writes them
  // first.
  EXPECT_EQ(log,
            "2> Replacing LNF-IP:[10.0.0.5] at index:[-1]\n"
            "5> Resetting GATEWAY:[<nil>]to[192.168.1.1]\n"
            "5> Resetting PEERDNS:[<nil>]to[no]\n"
            "5> Resetting IPADDR:[10.0.0.5]to[192.168.1.10]\n"
            "5> Resetting PREFIX:[8]to[24]\n"
            "5> Resetting DNS1:[<nil>]to[8.8.8.8]\n"
            "5> No LNF-IP for index:[0], missingIndexgap:[2]\n"
            "5> No LNF-IP for index:[1], missingIndexgap:[3]\n"
            "2> No more LNF-IP after index:[2] and missingIndexgap:[3], exiting the IP matching in the LNF.\n"
            "2> Resetting BOOTPROTO:[static]to[none]\n"
            "2> Completed setting nic info from meta to LNF ifcfg\n");
}

// An address chain up to index 254 leaves the next write at 255.
std::pair<std::string, std::vector<models::VMCustomizedIPInfo>> FullChain(int extra) {
  std::string file = "BOOTPROTO=static\n";
  std::vector<models::VMCustomizedIPInfo> ips;
  for (int i = -1; i < 255; ++i) {
    std::string src = "10.0." + std::to_string((i + 1) / 256) + "." + std::to_string((i + 1) % 256);
    file += "IPADDR" + (i < 0 ? std::string() : std::to_string(i)) + "=" + src + "\n";
    ips.push_back(Ip(src, src, 24));
  }
  // The extra entries match no key, so they are added after the chain.
  for (int k = 0; k < extra; ++k) ips.push_back(Ip("10.1.0." + std::to_string(k), "10.2.0." + std::to_string(k), 24));
  return {file, ips};
}

TEST_F(Fallback, IndexTwoHundredFiftyFiveIsTheLastWritten) {
  auto [file, ips] = FullChain(1);
  // The scan stops below 255, and the match at 254 leaves the first extra entry at 255, still
  // within the limit.
  std::string out = Rewrite(file, ips, nullptr, 0);
  EXPECT_THAT(out, HasSubstr("\nIPADDR255=10.2.0.0\n"));
}

TEST_F(Fallback, IndexOverflowFailsWith34) {
  auto [file, ips] = FullChain(2);
  Outcome o;
  // The second extra entry would go to 256, past the limit, and the failure message names that
  // index.
  Rewrite(file, ips, nullptr, 0, &o);
  EXPECT_EQ(o.code, ExitLnfIndexOverFlow);
  EXPECT_EQ(o.err, "Index:[256] is more than the allowed");
}

TEST_F(Fallback, AddressWithoutMetaEntryFailsWith36WhateverTheBootProtocol) {
  // The unknown address is refused during the scan, before BOOTPROTO is read or set, so the
  // protocol, even an empty one, makes no difference.
  for (const char* proto : {"static", "none", "dhcp", ""}) {
    std::string file = std::string("BOOTPROTO=") + proto + "\nIPADDR0=10.0.0.5\nIPADDR1=10.0.0.99\n";
    Outcome o;
    Rewrite(file, {Ip("10.0.0.5", "192.168.1.10", 24)}, nullptr, 0, &o);
    EXPECT_EQ(o.code, ExitOutdatedSourceIPInfo) << proto;
    EXPECT_EQ(o.err, "Could not find a matching source IP address(10.0.0.99) in the meta file.") << proto;
  }
}

}  // namespace
}  // namespace sablefix
