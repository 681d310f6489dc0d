#include "common/netaddr/ip.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace netaddr {
namespace {

// The C library's reading of text, for comparison only.
std::optional<IPv4Bytes> LibcIPv4(const std::string& text) {
  IPv4Bytes out{};
  if (inet_pton(AF_INET, text.c_str(), out.data()) != 1) return std::nullopt;
  return out;
}
std::optional<IPv6Bytes> LibcIPv6(const std::string& text) {
  IPv6Bytes out{};
  if (inet_pton(AF_INET6, text.c_str(), out.data()) != 1) return std::nullopt;
  return out;
}

IPv6Bytes V6(std::initializer_list<unsigned> groups) {
  IPv6Bytes out{};
  size_t i = 0;
  for (unsigned g : groups) {
    out[i++] = static_cast<std::uint8_t>(g >> 8);
    out[i++] = static_cast<std::uint8_t>(g);
  }
  return out;
}

TEST(ParseIPv4, Table) {
  struct Case {
    const char* text;
    std::optional<IPv4Bytes> want;
  } cases[] = {
      {"0.0.0.0", IPv4Bytes{0, 0, 0, 0}},
      {"255.255.255.255", IPv4Bytes{255, 255, 255, 255}},
      {"192.168.1.10", IPv4Bytes{192, 168, 1, 10}},
      {"10.0.0.1", IPv4Bytes{10, 0, 0, 1}},
      {"", std::nullopt},
      {"256.0.0.0", std::nullopt},
      {"1.2.3.2555", std::nullopt},
      {"01.2.3.4", std::nullopt},   // leading zero
      {"1.2.3.00", std::nullopt},   // two zeros
      {"1.2.3", std::nullopt},      // three parts
      {"1.2.3.4.5", std::nullopt},  // five parts
      {"1.2.3.4.", std::nullopt},   // trailing dot
      {".1.2.3.4", std::nullopt},   // leading dot
      {"1..2.3", std::nullopt},     // empty part
      {"1.2.3.4 ", std::nullopt},   // blank
      {" 1.2.3.4", std::nullopt},
      {"1.2.3.4/24", std::nullopt},  // prefix
      {"0x1.2.3.4", std::nullopt},   // hex
      {"1.2.3.-4", std::nullopt},
      {"1.2.3.+4", std::nullopt},
      {"4294967296.1.1.1", std::nullopt},  // large enough to wrap a 32-bit accumulator
      {"::1", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseIPv4(c.text), c.want) << '"' << c.text << '"';
    EXPECT_EQ(LibcIPv4(c.text), c.want) << "table disagrees with the C library: \"" << c.text << '"';
  }
}

TEST(ParseIPv6, Table) {
  struct Case {
    const char* text;
    std::optional<IPv6Bytes> want;
  } cases[] = {
      {"::", V6({})},
      {"::1", V6({0, 0, 0, 0, 0, 0, 0, 1})},
      {"1::", V6({1})},
      {"2001:db8::1", V6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1})},
      {"2001:DB8:0:0:0:0:0:1", V6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1})},
      {"fe80::1:2", V6({0xfe80, 0, 0, 0, 0, 0, 1, 2})},
      {"1:2:3:4:5:6:7:8", V6({1, 2, 3, 4, 5, 6, 7, 8})},
      {"1:2:3:4:5:6:7::", V6({1, 2, 3, 4, 5, 6, 7, 0})},  // "::" for one group
      {"::2:3:4:5:6:7:8", V6({0, 2, 3, 4, 5, 6, 7, 8})},
      {"0001:02:003:ffff::", V6({1, 2, 3, 0xffff})},
      {"::ffff:192.168.1.10", V6({0, 0, 0, 0, 0, 0xffff, 0xc0a8, 0x010a})},
      {"::1.2.3.4", V6({0, 0, 0, 0, 0, 0, 0x0102, 0x0304})},
      {"1:2:3:4:5:6:1.2.3.4", V6({1, 2, 3, 4, 5, 6, 0x0102, 0x0304})},
      {"1::1.2.3.4", V6({1, 0, 0, 0, 0, 0, 0x0102, 0x0304})},
      {"", std::nullopt},
      {":", std::nullopt},
      {":::", std::nullopt},
      {":1::", std::nullopt},     // single leading colon
      {"1:", std::nullopt},       // single trailing colon
      {"1::2::3", std::nullopt},  // two gaps
      {"1:::2", std::nullopt},
      {"1:2:3:4:5:6:7", std::nullopt},      // seven groups
      {"1:2:3:4:5:6:7:8:9", std::nullopt},  // nine groups
      {"1:2:3:4:5:6:7:8::", std::nullopt},  // "::" with no group to stand for
      {"::1:2:3:4:5:6:7:8", std::nullopt},
      {"12345::", std::nullopt},  // five digits
      {"g::", std::nullopt},
      {"fe80::1%eth0", std::nullopt},  // zone
      {"[::1]", std::nullopt},
      {"::1/64", std::nullopt},
      {" ::1", std::nullopt},
      {"::ffff:1.2.3", std::nullopt},
      {"::ffff:1.2.3.4.5", std::nullopt},
      {"::ffff:01.2.3.4", std::nullopt},
      {"::1.2.3.4:1", std::nullopt},            // quad not last
      {"1:2:3:4:5:6:7:1.2.3.4", std::nullopt},  // quad beyond eight groups' room
      {"1:2:3:4:5:6:7:8:1.2.3.4", std::nullopt},
      {"::a.2.3.4", std::nullopt},  // hex digit in the quad
      {"::1.2.3.4.", std::nullopt},
      {"1.2.3.4", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseIPv6(c.text), c.want) << '"' << c.text << '"';
    EXPECT_EQ(LibcIPv6(c.text), c.want) << "table disagrees with the C library: \"" << c.text << '"';
  }
}

TEST(IsIPLiteral, EitherFamilyAndTheWholeText) {
  EXPECT_TRUE(IsIPLiteral("8.8.8.8"));
  EXPECT_TRUE(IsIPLiteral("2001:db8::1"));
  EXPECT_FALSE(IsIPLiteral("8.8.8.8\nX=1"));
  EXPECT_FALSE(IsIPLiteral("$(reboot)"));
  EXPECT_FALSE(IsIPLiteral(""));
  // The C library would stop at the NUL; the text as a whole is no address.
  EXPECT_FALSE(IsIPLiteral(std::string("1.2.3.4\0junk", 12)));
}

// Text that is often near an address: random groups, separators and quads,
// with the odd stray character.
std::string NearAddress(std::mt19937& rng) {
  static constexpr char kHex[] = "0123456789abcdefABCDEF";
  static constexpr char kOdd[] = "gG:.%/ x-+\t[]";
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string s;
  const int pieces = pick(11);
  for (int p = 0; p < pieces; ++p) {
    switch (pick(8)) {
      case 0:
      case 1:
      case 2: {  // a hex group
        int digits = 1 + pick(5);
        for (int d = 0; d < digits; ++d) s += kHex[pick(22)];
        break;
      }
      case 3:
      case 4:
        s += ':';
        break;
      case 5:
        s += "::";
        break;
      case 6: {  // a decimal part
        int v = pick(10) == 0 ? pick(1000) : pick(256);
        if (pick(10) == 0) s += '0';
        s += std::to_string(v);
        s += pick(4) ? "." : "";
        break;
      }
      default:
        s += kOdd[pick(static_cast<int>(sizeof kOdd) - 1)];
    }
  }
  return s;
}

// Mostly dotted quads: three to five decimal parts, now and then with a
// leading zero, a value past 255 or a stray character.
std::string NearQuad(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string s;
  const int parts = 3 + pick(3);
  for (int p = 0; p < parts; ++p) {
    if (p) s += pick(30) ? "." : "..";
    if (pick(15) == 0) s += '0';
    s += std::to_string(pick(12) == 0 ? pick(100000) : pick(256));
    if (pick(40) == 0) s += " :x/-"[pick(5)];
  }
  return s;
}

// Any text of a small alphabet, to reach shapes the generator above misses.
std::string AnyText(std::mt19937& rng) {
  static constexpr char kAlphabet[] = "0123456789aF:.:.";
  std::string s;
  const unsigned n = rng() % 24;
  for (unsigned i = 0; i < n; ++i) s += kAlphabet[rng() % (sizeof kAlphabet - 1)];
  return s;
}

TEST(IPLiterals, AgreeWithTheCLibraryOnRandomText) {
  std::mt19937 rng(20261214);
  int accepted4 = 0, accepted6 = 0;
  for (int i = 0; i < 300000; ++i) {
    std::string text = i % 3 == 0 ? AnyText(rng) : i % 3 == 1 ? NearAddress(rng) : NearQuad(rng);
    auto want4 = LibcIPv4(text);
    auto want6 = LibcIPv6(text);
    ASSERT_EQ(ParseIPv4(text), want4) << '"' << text << '"';
    ASSERT_EQ(ParseIPv6(text), want6) << '"' << text << '"';
    ASSERT_EQ(IsIPLiteral(text), want4 || want6) << '"' << text << '"';
    accepted4 += want4.has_value();
    accepted6 += want6.has_value();
  }
  // The generators must reach valid addresses too, or the comparison is hollow.
  EXPECT_GT(accepted4, 100);
  EXPECT_GT(accepted6, 100);
}

TEST(IPLiterals, EveryAddressWrittenOutReadsBack) {
  std::mt19937 rng(7);
  char buf[INET6_ADDRSTRLEN];
  for (int i = 0; i < 20000; ++i) {
    IPv6Bytes a{};
    // Runs of zeros make the C library write "::" and embedded quads.
    for (auto& b : a) b = rng() % 3 ? 0 : static_cast<std::uint8_t>(rng());
    if (i % 4 == 0) a = V6({0, 0, 0, 0, 0, 0xffff, static_cast<unsigned>(rng() & 0xffff), 1});
    ASSERT_NE(inet_ntop(AF_INET6, a.data(), buf, sizeof buf), nullptr);
    EXPECT_EQ(ParseIPv6(buf), a) << buf;
    IPv4Bytes b{static_cast<std::uint8_t>(rng()), 0, static_cast<std::uint8_t>(rng()), 9};
    ASSERT_NE(inet_ntop(AF_INET, b.data(), buf, sizeof buf), nullptr);
    EXPECT_EQ(ParseIPv4(buf), b) << buf;
  }
}

}  // namespace
}  // namespace netaddr
