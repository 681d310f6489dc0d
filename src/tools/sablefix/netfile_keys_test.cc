/*
 * Tests the network-file readers against small stores that StoreOf builds from env-style and
 * ini-style text. It covers boot-protocol detection across case, quoting and unknown values. It
 * also checks which of the two keyfile MAC keys is used, and that a missing or malformed MAC
 * address gives a single failure message.
 */
#include "tools/sablefix/netfile_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tools/sablefix/setfrommeta_testing.h"

namespace sablefix {
namespace {

using netaddr::MacString;
using testing_nics::StoreOf;

TEST(NetworkFileReaders, BootProtocolsAndKeyfileMacFallback) {
  struct Case {
    const char* text;
    bool isStatic, isDhcp;
  } cases[] = {
      {"BOOTPROTO=none\n", true, false},   {"BOOTPROTO=STATIC\n", true, false}, {"BOOTPROTO=\"dhcp\"\n", false, true},
      {"BOOTPROTO=DHCP\n", false, true},   {"BOOTPROTO=bootp\n", false, false}, {"DEVICE=eth0\n", false, false},
  };
  // Each text is checked against both predicates, so bootp and a file with no BOOTPROTO must be
  // false for both.
  for (const auto& c : cases) {
    auto s = StoreOf("env", c.text);
    EXPECT_EQ(isStatic_LnfIc(s), c.isStatic) << c.text;
    EXPECT_EQ(isDhcp_LnfIc(s), c.isDhcp) << c.text;
  }
  // The method is matched without regard to case, so "Auto" counts as DHCP.
  EXPECT_TRUE(isDhcp_LnfKf(StoreOf("ini", "[ipv4]\nmethod=Auto\n")));
  EXPECT_FALSE(isDhcp_LnfKf(StoreOf("ini", "[ipv4]\nmethod=manual\n")));
  EXPECT_FALSE(isDhcp_LnfKf(StoreOf("ini", "[ipv6]\nmethod=auto\n")));

  HardwareAddr mac;
  // The empty ethernet.mac-address sends the lookup to the 802-3-ethernet key, and MacString
  // prints the result lowercase with colons.
  auto kf = StoreOf("ini", "[ethernet]\nmac-address=\n[802-3-ethernet]\nmac-address=52:54:00:AB:CD:01\n");
  ASSERT_FALSE(getMacFromConfigFile_LnfKf(kf, "k", mac));
  EXPECT_EQ(MacString(mac), "52:54:00:ab:cd:01");
  // With both keys set, the ethernet key wins.
  auto both = StoreOf("ini", "[ethernet]\nmac-address=52:54:00:00:00:09\n[802-3-ethernet]\nmac-address=52:54:00:AB:CD:01\n");
  ASSERT_FALSE(getMacFromConfigFile_LnfKf(both, "k", mac));
  EXPECT_EQ(MacString(mac), "52:54:00:00:00:09");
  // The quoted, dashed ifcfg form parses to the same address.
  ASSERT_FALSE(getMacFromConfigFile_LnfIc(StoreOf("env", "HWADDR=\"52-54-00-AB-CD-01\"\n"), "f", mac));
  EXPECT_EQ(MacString(mac), "52:54:00:ab:cd:01");
}

TEST(NetworkFileReaders, UnparsableOrMissingMacFailsWith31) {
  HardwareAddr mac;
  // Covers a missing HWADDR, a too-short HWADDR and a keyfile with no MAC key. All three must give
  // the same code and a message naming only the path passed in.
  Outcome outcomes[] = {
      getMacFromConfigFile_LnfIc(StoreOf("env", "DEVICE=eth0\n"), "/x/ifcfg-eth0", mac),
      getMacFromConfigFile_LnfIc(StoreOf("env", "HWADDR=52:54:00\n"), "/x/ifcfg-eth0", mac),
      getMacFromConfigFile_LnfKf(StoreOf("ini", "[connection]\nid=x\n"), "/k", mac),
  };
  const char* paths[] = {"/x/ifcfg-eth0", "/x/ifcfg-eth0", "/k"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(outcomes[i].code, ExitLnfImproperMetaContent) << i;
    EXPECT_EQ(outcomes[i].err, std::string("Invalid MAC address found in the network file:[") + paths[i] + "]") << i;
  }
}

}  // namespace
}  // namespace sablefix
