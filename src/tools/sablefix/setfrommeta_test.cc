/*
 * Tests the pieces set-from-meta is built from: path cleaning and the keyfile location rules, and
 * a pattern walk over an in-memory tree served through an environment override. It also covers
 * connection names taken from paths, the ASCII quoting used on the console, checking and looking
 * up the NIC entry, and reading boot protocol and MAC from network files. The ifcfg rewrite used
 * without the tool is traced through its index scan, where unmatched addresses land, the index
 * limit, and the failure for an address the meta file does not list.
 */
#include "tools/sablefix/setfrommeta.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "util/path.h"
#include "platform/env.h"
#include "tools/sablefix/confstore/codec.h"

namespace sablefix {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using netaddr::MacString;
using netaddr::ParseMAC;
using util::CleanPath;
using util::EscapePattern;

// ---- Paths

TEST(AbsPath, JoinsRelativePathsToTheWorkingDirectory) {
  // A relative path is joined to the working directory and cleaned, so x/../y.nmconnection comes
  // out directly under it. An empty path gives the working directory, and an absolute one is only
  // cleaned.
  std::string cwd = fs::current_path().string();
  EXPECT_EQ(AbsPath("x/../y.nmconnection"), CleanPath(cwd + "/y.nmconnection"));
  EXPECT_EQ(AbsPath(""), CleanPath(cwd));
  EXPECT_EQ(AbsPath("/a//b/.."), "/a");
}

// A path is accepted only when, once cleaned, it lies below dir followed by a slash and its last
// extension is .nmconnection. A shared text prefix such as dir.d or dir-old is not enough, and a
// trailing .bak fails the extension rule.
TEST(KeyfileRequirements, PathMustLieInsideTheDirectoryAndEndInTheExtension) {
  const std::string dir = "/etc/NetworkManager/system-connections";
  // The messages quote the path as given, not its cleaned form, as the shadow case shows.
  const std::string in = "] needs to be an actual network key file located in [" + dir + "].";
  const std::string ext = "] needs to have proper extension [.nmconnection].";
  struct Case {
    std::string path;
    std::string why;  // empty: accepted
  } cases[] = {
      {dir + "/eth0.nmconnection", ""},
      {dir + "//sub/../Wired 1.nmconnection", ""},
      {dir + "/eth0", "Provided config file:[" + dir + "/eth0" + ext},
      {dir + "/eth0.nmconnection.bak", "Provided config file:[" + dir + "/eth0.nmconnection.bak" + ext},
      // Leaves the directory once cleaned.
      {dir + "/../../shadow.nmconnection", "Provided config file:[" + dir + "/../../shadow.nmconnection" + in},
      // Begins with the directory's text but is not inside it.
      {dir + ".d/eth0.nmconnection", "Provided config file:[" + dir + ".d/eth0.nmconnection" + in},
      {dir + "-old/eth0.nmconnection", "Provided config file:[" + dir + "-old/eth0.nmconnection" + in},
      {"/tmp/eth0.nmconnection", "Provided config file:[/tmp/eth0.nmconnection" + in},
  };
  for (const auto& c : cases) {
    auto why = checkKfReqs(c.path, dir);
    // value_or maps an accepted path, which has no reason, to the empty text the cases use.
    EXPECT_EQ(why.value_or(""), c.why) << c.path;
  }
  // The directory may be given with its trailing slash.
  EXPECT_FALSE(checkKfReqs(dir + "/eth0.nmconnection", dir + "/"));
  EXPECT_TRUE(checkKfReqs(dir + ".d/eth0.nmconnection", dir + "/"));
}

TEST(KeyfileRequirements, RelativePathIsTakenFromTheWorkingDirectory) {
  std::string cwd = fs::current_path().string();
  // A bare file name resolves inside the working directory, while ../ leaves it and is refused.
  EXPECT_FALSE(checkKfReqs("eth0.nmconnection", cwd));
  EXPECT_TRUE(checkKfReqs("../eth0.nmconnection", cwd));
}

// ---- Patterns and the directory walk

// A directory tree in memory under root_: Lstat, Stat and ReadDirNames answer
// from it (listings in reverse order, so the walk's own sorting shows), and
// every other path does not exist.
class MatchingFiles : public ::testing::Test, public platform::EnvWrapper {
 protected:
  // The fixture is itself the environment: SetUp installs it, so every Lstat, Stat and
  // ReadDirNames made by the code under test comes here.
  MatchingFiles() : EnvWrapper(platform::Env::Default()) {}
  void SetUp() override {
    kinds_[root_] = platform::FileKind::kDirectory;
    platform::SetEnv(this);
  }
  void TearDown() override { platform::SetEnv(nullptr); }

  // Adds a file at rel under root_, and the directories above it.
  std::string Write(const std::string& rel) {
    // Walks the slashes of p from the right and registers each parent directory, stopping at the
    // slash just after root_: root_/old/deeper/x adds root_/old/deeper and root_/old.
    std::string p = root_ + "/" + rel;
    kinds_[p] = platform::FileKind::kRegular;
    for (auto slash = p.rfind('/'); slash > root_.size(); slash = p.rfind('/', slash - 1))
      kinds_[p.substr(0, slash)] = platform::FileKind::kDirectory;
    return p;
  }

  util::Error Lstat(const std::string& path, platform::FileStatus& status) override {
    // Paths are looked up in cleaned form, so a trailing or doubled slash finds the same entry; an
    // empty path is refused before that.
    auto it = kinds_.find(CleanPath(path));
    if (path.empty() || it == kinds_.end()) return util::Error("lstat " + path + ": No such file or directory", util::ErrorKind::kNotFound);
    status = platform::FileStatus{};
    status.kind = it->second;
    return std::nullopt;
  }
  util::Error Stat(const std::string& path, platform::FileStatus& status) override {
    // The tree holds no links, so following them changes nothing.
    return Lstat(path, status);
  }
  util::Error ReadDirNames(const std::string& dir, std::vector<std::string>& names) override {
    auto it = kinds_.find(CleanPath(dir));
    if (dir.empty() || it == kinds_.end() || it->second != platform::FileKind::kDirectory)
      return util::Error("open " + dir + ": No such file or directory", util::ErrorKind::kNotFound);
    // Built from the stored key, so a caller's trailing slash is not doubled. Only keys with no
    // further slash after the prefix are direct children.
    const std::string prefix = it->first + "/";
    names.clear();
    // Reverse map order lists names from last to first, so the expected orders can only come from
    // the walk sorting them.
    for (auto k = kinds_.rbegin(); k != kinds_.rend(); ++k) {
      if (k->first.rfind(prefix, 0) == 0 && k->first.find('/', prefix.size()) == std::string::npos)
        names.push_back(k->first.substr(prefix.size()));
    }
    return std::nullopt;
  }

  const std::string root_ = "/sfm-unit";
  std::map<std::string, platform::FileKind> kinds_;
};

TEST_F(MatchingFiles, WalksDepthFirstInLexicalOrderAndMatchesBaseNames) {
  for (const char* f : {"ifcfg-eth1", "ifcfg-eth0:1", "ifcfg-eth0", "route-eth0", "ifcfg-eth0.100",
                        "old/ifcfg-eth0.bak", "old/deeper/ifcfg-eth0-x", "ifcfg-eth0.d/notes"})
    Write(f);
  // The trailing slash on the directory is not doubled in the returned paths. Paths come in
  // lexical order: ifcfg-eth0.100 sorts before ifcfg-eth0:1 since . comes before :, and old/deeper
  // before old/ifcfg-eth0.bak. route-eth0, ifcfg-eth1 and the notes file do not match the
  // base-name pattern.
  auto r = matchingFilesInDirectory(root_ + "/", "ifcfg-eth0*");
  ASSERT_FALSE(r.error) << *r.error;
  // The directory ifcfg-eth0.d matches by name but only files are taken.
  EXPECT_THAT(r.paths, ElementsAre(root_ + "/ifcfg-eth0", root_ + "/ifcfg-eth0.100", root_ + "/ifcfg-eth0:1",
                                   root_ + "/old/deeper/ifcfg-eth0-x", root_ + "/old/ifcfg-eth0.bak"));
}

// EscapePattern makes brackets, * and ? stand for themselves, so only the appended * stays a
// wildcard. The escaped ifcfg-[e]th0 no longer matches ifcfg-eth0, and ifcfg-e* finds neither
// ifcfg-ex nor ifcfg-e?.
TEST_F(MatchingFiles, EscapedBaseNameMatchesItsOwnFilesOnly) {
  for (const char* f : {"ifcfg-[e]th0", "ifcfg-[e]th0:1", "ifcfg-eth0", "ifcfg-e*", "ifcfg-ex", "ifcfg-e?"})
    Write(f);
  struct Case {
    std::string base;
    std::vector<std::string> want;
  } cases[] = {
      {"ifcfg-[e]th0", {"ifcfg-[e]th0", "ifcfg-[e]th0:1"}},
      {"ifcfg-e*", {"ifcfg-e*"}},
      {"ifcfg-e?", {"ifcfg-e?"}},
  };
  for (const auto& c : cases) {
    auto r = matchingFilesInDirectory(root_, EscapePattern(c.base) + "*");
    ASSERT_FALSE(r.error) << *r.error;
    std::vector<std::string> want;
    for (const auto& w : c.want) want.push_back(root_ + "/" + w);
    EXPECT_EQ(r.paths, want) << c.base;
  }
}

TEST_F(MatchingFiles, MissingOrEmptyDirectoryIsAnError) {
  // An empty directory name and a directory absent from the tree both come back as an error rather
  // than an empty list.
  EXPECT_TRUE(matchingFilesInDirectory("", "x*").error);
  EXPECT_TRUE(matchingFilesInDirectory(root_ + "/none/", "x*").error);
}

// For ifcfg, only a leading ifcfg- on the base name is removed, and a name without it is kept
// whole. For a keyfile, one trailing .nmconnection is removed, and any other type yields an empty
// name.
TEST(GetNmConnFromPath, DropsTheTypesPrefixOrExtension) {
  struct Case {
    const char* path;
    const char* type;
    const char* conn;
  } cases[] = {
      {"/etc/sysconfig/network-scripts/ifcfg-eth0", kTypeLnfIfcfg, "eth0"},
      {"ifcfg-eth0.100", kTypeLnfIfcfg, "eth0.100"},
      {"/x/eth0", kTypeLnfIfcfg, "eth0"},
      {"/x/ifcfg-", kTypeLnfIfcfg, ""},
      {"/x/my-ifcfg-eth0", kTypeLnfIfcfg, "my-ifcfg-eth0"},
      {"/etc/NetworkManager/system-connections/Wired 1.nmconnection", kTypeLnfKeyfile, "Wired 1"},
      {"/x/a.nmconnection.nmconnection", kTypeLnfKeyfile, "a.nmconnection"},
      {"/x/ifcfg-eth0", kTypeLnfKeyfile, "ifcfg-eth0"},
      {"/x/ifcfg-eth0", "env", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(getNmConnFromPath(c.path, c.type), c.conn) << c.path << " " << c.type;
}

// ---- Console forms

TEST(QuoteASCII, EscapesEverythingBeyondPrintableAscii) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"OS_ID=rhel", "\"OS_ID=rhel\""},
      {"caf\xc3\xa9", "\"caf\\u00e9\""},
      {"\xf0\x9f\x98\x80", "\"\\U0001f600\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\t\n", "\"\\t\\n\""},
      {"\xff", "\"\\xff\""},
      {"\xe2\x80\x8b", "\"\\u200b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteASCII(c.in), c.out) << c.in;
  EXPECT_EQ(QuoteList({}), "[]");
  // QuoteList wraps the quoted items in brackets, separated by single spaces, so an empty item
  // still shows as a pair of quotes.
  EXPECT_EQ(QuoteList({"OS_ID=x", ""}), "[\"OS_ID=x\" \"\"]");
}

// ---- The chosen NIC

models::VMCustomizedIPInfo Ip(const std::string& src, const std::string& dst, int prefix, const std::string& gw = "",
                              const std::string& dns = "") {
  models::VMCustomizedIPInfo ip;
  ip.SourceIPAddress = src;
  ip.TargetIPAddress = dst;
  ip.PrefixLength = prefix;
  ip.Gateway = gw;
  ip.DNSIps = dns;
  return ip;
}

models::VMCustomizedNicInfo Nic(const std::string& mac, std::vector<std::optional<models::VMCustomizedIPInfo>> ips) {
  models::VMCustomizedNicInfo nic;
  nic.Mac = mac;
  nic.IpsInfo = std::move(ips);
  return nic;
}

TEST(CheckNicInfo, RefusesMissingValuesAndNonAddresses) {
  // Valid in every field. Its DNS list holds an empty item between commas, which the check skips,
  // and an IPv6 address.
  auto good = Ip("10.0.0.5", "192.168.1.10", 24, "192.168.1.1", "8.8.8.8,,2001:db8::1");
  // Builds a NIC whose second entry is good with one change, so every failure below is reported
  // for IpsInfo.1.
  auto with = [&](auto change) {
    auto ip = good;
    change(ip);
    return Nic("52:54:00:00:00:01", {good, ip});
  };
  struct Case {
    models::VMCustomizedNicInfo nic;
    std::string why;
  } cases[] = {
      {Nic("m", {good}), ""},
      {with([](auto& ip) { ip.Gateway = ""; ip.DNSIps = ""; }), ""},
      {with([](auto& ip) { ip.TargetIPAddress = "2001:db8::10"; }), ""},
      {Nic("m", {}), "NicsInfo.3.IpsInfo has no entries"},
      {models::VMCustomizedNicInfo{}, "NicsInfo.3.IpsInfo has no entries"},
      {Nic("m", {good, std::nullopt}), "NicsInfo.3.IpsInfo.1 is null"},
      {with([](auto& ip) { ip.SourceIPAddress.reset(); }), "NicsInfo.3.IpsInfo.1.SourceIpAddress is missing"},
      {with([](auto& ip) { ip.TargetIPAddress.reset(); }), "NicsInfo.3.IpsInfo.1.TargetIpAddress is missing"},
      {with([](auto& ip) { ip.PrefixLength.reset(); }), "NicsInfo.3.IpsInfo.1.PrefixLength is missing"},
      {with([](auto& ip) { ip.TargetIPAddress = "10.0.0.1; reboot"; }),
       "NicsInfo.3.IpsInfo.1.TargetIpAddress:[10.0.0.1; reboot] is not an IP address"},
      {with([](auto& ip) { ip.TargetIPAddress = ""; }), "NicsInfo.3.IpsInfo.1.TargetIpAddress:[] is not an IP address"},
      {with([](auto& ip) { ip.Gateway = "$(reboot)"; }), "NicsInfo.3.IpsInfo.1.Gateway:[$(reboot)] is not an IP address"},
      {with([](auto& ip) { ip.DNSIps = "8.8.8.8, 8.8.4.4"; }),
       "NicsInfo.3.IpsInfo.1.DnsIps:[ 8.8.4.4] is not an IP address"},
      // Control characters are refused, and shown escaped.
      {with([](auto& ip) { ip.DNSIps = "8.8.8.8\nX=1"; }),
       "NicsInfo.3.IpsInfo.1.DnsIps:[8.8.8.8\\nX=1] is not an IP address"},
      {with([](auto& ip) { ip.TargetIPAddress = std::string("192.168.1.10\0\nONBOOT=no\n", 24); }),
       "NicsInfo.3.IpsInfo.1.TargetIpAddress:[192.168.1.10\\x00\\nONBOOT=no\\n] is not an IP address"},
      {with([](auto& ip) { ip.Gateway = std::string("192.168.1.1\0", 12); }),
       "NicsInfo.3.IpsInfo.1.Gateway:[192.168.1.1\\x00] is not an IP address"},
      {with([](auto& ip) { ip.SourceIPAddress = "10.0.0.5\r"; }),
       "NicsInfo.3.IpsInfo.1.SourceIpAddress:[10.0.0.5\\r] is not an IP address"},
      // Prefix lengths: 0 to 32 for IPv4, to 128 for IPv6.
      {with([](auto& ip) { ip.PrefixLength = 0; }), ""},
      {with([](auto& ip) { ip.PrefixLength = 32; }), ""},
      {with([](auto& ip) { ip.PrefixLength = -1; }), "NicsInfo.3.IpsInfo.1.PrefixLength:[-1] is not within 0-32"},
      {with([](auto& ip) { ip.PrefixLength = 33; }), "NicsInfo.3.IpsInfo.1.PrefixLength:[33] is not within 0-32"},
      {with([](auto& ip) { ip.TargetIPAddress = "2001:db8::10"; ip.PrefixLength = 128; }), ""},
      {with([](auto& ip) { ip.TargetIPAddress = "2001:db8::10"; ip.PrefixLength = 129; }),
       "NicsInfo.3.IpsInfo.1.PrefixLength:[129] is not within 0-128"},
  };
  // NicsInfo.3 is passed as the entry's path, so every message begins with it.
  for (const auto& c : cases) EXPECT_EQ(checkNicInfo(c.nic, "NicsInfo.3").value_or(""), c.why);
}

TEST(GetIpInfoFinders, LaterEntryWithTheSameSourceReplacesTheEarlierInItsPlace) {
  SrcIpToIpInfo table;
  SrcIpToIsConfigured configured;
  getIpInfoFinders(Nic("m", {Ip("10.0.0.1", "1.1.1.1", 24), Ip("10.0.0.2", "2.2.2.2", 24),
                             Ip("10.0.0.1", "3.3.3.3", 16)}),
                   table, configured);
  ASSERT_EQ(table.entries().size(), 2u);
  EXPECT_EQ(table.entries()[0].first, "10.0.0.1");
  EXPECT_EQ(table.entries()[0].second.TargetIPAddress, "3.3.3.3");
  EXPECT_EQ(table.entries()[1].first, "10.0.0.2");
  EXPECT_EQ(configured, (SrcIpToIsConfigured{{"10.0.0.1", false}, {"10.0.0.2", false}}));
}

customizevm::PrepConfig Meta(std::vector<std::optional<models::VMCustomizedNicInfo>> nics) {
  customizevm::PrepConfig meta;
  // emplace gives a present but empty customized_nics_info, which the helper then fills with the
  // list.
  meta.CustomizedNicsInfo.emplace();
  meta.CustomizedNicsInfo->NicsInfo = std::move(nics);
  return meta;
}

// NIC MACs are parsed before comparing, so the dash form at index 1 matches the colon form sought.
// The invalid MAC and the null entry after it never raise an error.
TEST(GetNicInfoFromMeta, TakesTheFirstMatchAndExaminesNothingAfterIt) {
  auto mac = ParseMAC("52:54:00:00:00:02").value;
  std::optional<customizevm::PrepConfig> meta = Meta({Nic("52:54:00:00:00:01", {}), Nic("52-54-00-00-00-02", {Ip("a", "b", 1)}),
                    Nic("52:54:00:00:00:02", {}), Nic("not a mac", {}), std::nullopt});
  int index = -1;
  const models::VMCustomizedNicInfo* nic = nullptr;
  ASSERT_FALSE(getNicInfoFromMeta(meta, mac, "prep.json", nic, &index));
  ASSERT_NE(nic, nullptr);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(*nic->Mac, "52-54-00-00-00-02");
  // No entry matches, so the call succeeds with nic null; the index argument may be left out.
  ASSERT_FALSE(getNicInfoFromMeta(Meta({Nic("52:54:00:00:00:01", {})}), mac, "p", nic));
  EXPECT_EQ(nic, nullptr);
  auto noList = Meta({});
  noList.CustomizedNicsInfo->NicsInfo.reset();
  // nic is first pointed at a real entry, to show that the call resets it to null when the NIC
  // list is absent.
  nic = &*meta->CustomizedNicsInfo->NicsInfo->front();
  ASSERT_FALSE(getNicInfoFromMeta(noList, mac, "p", nic));
  EXPECT_EQ(nic, nullptr);
}

// Entries before the match are checked as they are passed, and an absent meta or an absent
// customized_nics_info fails the same way. Each failure uses ExitLnfImproperMetaContent, prints
// nothing and leaves nic null.
TEST(GetNicInfoFromMeta, RefusesBrokenEntriesBeforeTheMatch) {
  auto mac = ParseMAC("52:54:00:00:00:02").value;
  auto good = Nic("52:54:00:00:00:02", {});
  models::VMCustomizedNicInfo noMac;
  struct Case {
    std::optional<customizevm::PrepConfig> meta;
    std::string message;
  } cases[] = {
      {std::nullopt, "Improper content in the prep conf file:[p]: customized_nics_info is missing"},
      {customizevm::PrepConfig{}, "Improper content in the prep conf file:[p]: customized_nics_info is missing"},
      {Meta({std::nullopt, good}), "Improper content in the prep conf file:[p]: NicsInfo.0 is null"},
      {Meta({noMac, good}), "Improper content in the prep conf file:[p]: NicsInfo.0.Mac is missing"},
      {Meta({Nic("52:54:00:00:00", {}), good}),
       "Invalid MAC address: [52:54:00:00:00] found in the meta file:[p]. Got error:[address "
       "52:54:00:00:00: invalid MAC address]"},
  };
  for (const auto& c : cases) {
    const models::VMCustomizedNicInfo* nic = nullptr;
    // The message is all there is to print: nothing is written on the way.
    testing::internal::CaptureStdout();
    Outcome o = getNicInfoFromMeta(c.meta, mac, "p", nic);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(o.code, ExitLnfImproperMetaContent);
    EXPECT_EQ(o.err, c.message);
    EXPECT_EQ(nic, nullptr);
  }
}

// ---- Network-file readers

confstore::Store StoreOf(const std::string& type, const std::string& text) {
  // Builds a store of the given type from text with references left unexpanded, so values are read
  // as written; the parse itself must succeed.
  confstore::Store s;
  s.SetConfigType(type);
  confstore::ReadOptions read;
  read.expand_references = false;
  s.SetReadOptions(read);
  EXPECT_FALSE(s.ReadConfig(text));
  return s;
}

// none and static count as static in any case, and dhcp counts whether quoted or upper case. bootp
// and a missing BOOTPROTO are neither.
TEST(NetworkFileReaders, BootProtocolsAndKeyfileMacFallback) {
  struct Case {
    const char* text;
    bool isStatic, isDhcp;
  } cases[] = {
      {"BOOTPROTO=none\n", true, false},   {"BOOTPROTO=STATIC\n", true, false}, {"BOOTPROTO=\"dhcp\"\n", false, true},
      {"BOOTPROTO=DHCP\n", false, true},   {"BOOTPROTO=bootp\n", false, false}, {"DEVICE=eth0\n", false, false},
  };
  for (const auto& c : cases) {
    auto s = StoreOf("env", c.text);
    EXPECT_EQ(isStatic_LnfIc(s), c.isStatic) << c.text;
    EXPECT_EQ(isDhcp_LnfIc(s), c.isDhcp) << c.text;
  }
  // A keyfile is DHCP when [ipv4] method is auto in any case; an auto method in [ipv6] alone does
  // not count.
  EXPECT_TRUE(isDhcp_LnfKf(StoreOf("ini", "[ipv4]\nmethod=Auto\n")));
  EXPECT_FALSE(isDhcp_LnfKf(StoreOf("ini", "[ipv4]\nmethod=manual\n")));
  EXPECT_FALSE(isDhcp_LnfKf(StoreOf("ini", "[ipv6]\nmethod=auto\n")));

  HardwareAddr mac;
  // An empty mac-address in [ethernet] falls back to [802-3-ethernet], and the address comes back
  // lower-case with colons.
  auto kf = StoreOf("ini", "[ethernet]\nmac-address=\n[802-3-ethernet]\nmac-address=52:54:00:AB:CD:01\n");
  ASSERT_FALSE(getMacFromConfigFile_LnfKf(kf, "k", mac));
  EXPECT_EQ(MacString(mac), "52:54:00:ab:cd:01");
  // When both sections set it, [ethernet] wins.
  auto both = StoreOf("ini", "[ethernet]\nmac-address=52:54:00:00:00:09\n[802-3-ethernet]\nmac-address=52:54:00:AB:CD:01\n");
  ASSERT_FALSE(getMacFromConfigFile_LnfKf(both, "k", mac));
  EXPECT_EQ(MacString(mac), "52:54:00:00:00:09");
  // HWADDR is read without its quotes, and dashes are accepted.
  ASSERT_FALSE(getMacFromConfigFile_LnfIc(StoreOf("env", "HWADDR=\"52-54-00-AB-CD-01\"\n"), "f", mac));
  EXPECT_EQ(MacString(mac), "52:54:00:ab:cd:01");
}

TEST(NetworkFileReaders, UnparsableOrMissingMacFailsWith31) {
  HardwareAddr mac;
  // A missing HWADDR, a three-octet one and a keyfile without any MAC each fail with
  // ExitLnfImproperMetaContent, and the message names the file.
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

// ---- ifcfg rewrite

class Fallback : public ::testing::Test {
 protected:
  // LnfIcCurrentDnsIndex is global and advanced by the rewrite as it writes DNS keys, so each test
  // starts it at 1; the debug level is saved and restored.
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
    // The tables are built by getIpInfoFinders as the real path builds them, so duplicate sources
    // behave the same here.
    auto store = StoreOf("env", file);
    SrcIpToIpInfo table;
    SrcIpToIsConfigured configured;
    std::vector<std::optional<models::VMCustomizedIPInfo>> list(ips.begin(), ips.end());
    getIpInfoFinders(Nic("m", list), table, configured);
    DebugLevel = level;
    testing::internal::CaptureStdout();
    bool doWrite = false;
    Outcome o = setNicInfoFromMeta_LnfIcFallback(store, table, configured, doWrite);
    std::string out = testing::internal::GetCapturedStdout();
    if (log) *log = out;
    // On the failure path the write-back checks are skipped and no text is returned.
    if (failed) {
      *failed = o;
      return "";
    }
    EXPECT_FALSE(o) << o.err;
    EXPECT_TRUE(doWrite);
    std::string text;
    // EncodeDotenv writes every setting, and the expected texts list the keys in sorted order.
    EXPECT_FALSE(confstore::EncodeDotenv(store.AllSettings(), text));
    return text;
  }

  unsigned saved_level_ = 0;
};

// The source address at index 0 is replaced in place by its target, and the comma-separated DNS
// list fills DNS1 and DNS2. PEERDNS is set to no and BOOTPROTO static becomes none.
TEST_F(Fallback, StaticFileGetsTargetGatewayDnsAndBootprotoNone) {
  std::string out = Rewrite("BOOTPROTO=static\nIPADDR0=10.0.0.5\nPREFIX0=24\n",
                            {Ip("10.0.0.5", "192.168.1.10", 24, "192.168.1.1", "8.8.8.8,8.8.4.4")});
  EXPECT_EQ(out,
            "BOOTPROTO=none\nDNS1=8.8.8.8\nDNS2=8.8.4.4\nGATEWAY=192.168.1.1\nIPADDR0=192.168.1.10\nPEERDNS=no\n"
            "PREFIX0=24\n");
}

// Which indexes the scan sees, where it stops and where the unmatched
// addresses land.
TEST_F(Fallback, GapRuleTraces) {
  // Unmatched addresses land on the indexes right after the highest matched one, or from the
  // unnumbered key when nothing matched: 1 only puts them at 2 and 3, none at the unnumbered key
  // and 0. With 0 and 3, or 3 alone, the scan stops at index 2, so IPADDR3 keeps its address and
  // is never looked up.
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
  // Index -1 names the unnumbered key: key("IPADDR", -1) is IPADDR and key("IPADDR", 0) is
  // IPADDR0.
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
    // The stop line is logged at level 2 with the last index looked at and the gap at that point.
    EXPECT_THAT(log, HasSubstr("2> " + c.stopLine + ", exiting the IP matching in the LNF.\n"));
    for (int i : c.present) EXPECT_THAT(out, HasSubstr(key("IPADDR", i) + "=172.16.0." + std::to_string(i + 2) + "\n"));
    EXPECT_THAT(out, HasSubstr(key("IPADDR", c.addedAt[0]) + "=192.168.0.1\n"));
    EXPECT_THAT(out, HasSubstr(key("IPADDR", c.addedAt[1]) + "=192.168.0.2\n"));
    // Only the first unmatched address's console line is checked, and its index must agree with
    // where it was written.
    EXPECT_THAT(log, HasSubstr("Adding unmatched meta-srcIP:[10.1.0.1] to LNF at index:[" +
                               std::to_string(c.addedAt[0]) + "]"));
    // A key beyond the stop keeps its old value although no NIC entry lists it, so no
    // missing-source failure is raised.
    for (int i : c.untouched) EXPECT_THAT(out, HasSubstr(key("IPADDR", i) + "=10.9.9.9\n"));
  }
}

// The cases accept gap 0 at index -1, gap 1 at index 0, gap 2 at index 1, and gap 1 at index 2 or
// beyond. They refuse gap 3 at index 1 and gap 2 from index 2 on.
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

// The first entry has no DNS, so it writes an empty DNS1, the second entry's server goes to DNS2,
// and the old DNS3 is left as it was. With no addresses in the file, both entries are unmatched
// and land at IPADDR and IPADDR0.
TEST_F(Fallback, DnsKeysContinueAcrossAddressesAndOldHigherKeysSurvive) {
  std::string out = Rewrite("BOOTPROTO=dhcp\nDNS1=1.1.1.1\nDNS3=9.9.9.9\nGATEWAY=10.0.0.254\n",
                            {Ip("10.0.0.5", "192.168.1.10", 24), Ip("10.0.0.6", "192.168.1.11", 25, "192.168.1.1",
                                                                    "8.8.8.8")});
  // The first entry's empty gateway wins: only the first written entry sets it.
  EXPECT_EQ(out,
            "BOOTPROTO=none\nDNS1=\nDNS2=8.8.8.8\nDNS3=9.9.9.9\nGATEWAY=\nIPADDR=192.168.1.10\nIPADDR0=192.168.1.11\n"
            "PEERDNS=no\nPREFIX=24\nPREFIX0=25\n");
}

// The replacement, the scan's end, the BOOTPROTO change and the summary are level-2 lines. Each
// key change made for the address is a level-5 line, with <nil> for a key that was absent, and the
// scan logs each empty index with its gap before it stops.
TEST_F(Fallback, ConsoleLinesOfOneRewrite) {
  std::string log;
  Rewrite("BOOTPROTO=static\nIPADDR=10.0.0.5\nPREFIX=8\n", {Ip("10.0.0.5", "192.168.1.10", 24, "192.168.1.1", "8.8.8.8")},
          &log);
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
  for (int k = 0; k < extra; ++k) ips.push_back(Ip("10.1.0." + std::to_string(k), "10.2.0." + std::to_string(k), 24));
  return {file, ips};
}

TEST_F(Fallback, IndexTwoHundredFiftyFiveIsTheLastWritten) {
  auto [file, ips] = FullChain(1);
  // Level 0 silences the console for this long rewrite.
  std::string out = Rewrite(file, ips, nullptr, 0);
  EXPECT_THAT(out, HasSubstr("\nIPADDR255=10.2.0.0\n"));
}

TEST_F(Fallback, IndexOverflowFailsWith34) {
  // Two extra entries need index 256, past the last allowed 255, so the rewrite fails with
  // ExitLnfIndexOverFlow.
  auto [file, ips] = FullChain(2);
  Outcome o;
  Rewrite(file, ips, nullptr, 0, &o);
  EXPECT_EQ(o.code, ExitLnfIndexOverFlow);
  EXPECT_EQ(o.err, "Index:[256] is more than the allowed");
}

TEST_F(Fallback, AddressWithoutMetaEntryFailsWith36WhateverTheBootProtocol) {
  // IPADDR1 holds an address no NIC entry lists. The scan reaches it and the rewrite fails with
  // ExitOutdatedSourceIPInfo whatever BOOTPROTO says, even when it is empty.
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
