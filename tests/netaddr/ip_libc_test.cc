// The address parsers against the C library's reading of the same text.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/netaddr/ip.h"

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

void ExpectSameAsLibc(const std::string& text) {
  EXPECT_EQ(ParseIPv4(text), LibcIPv4(text)) << '"' << text << '"';
  EXPECT_EQ(ParseIPv6(text), LibcIPv6(text)) << '"' << text << '"';
}

// Shapes at the edges of the grammar, which random text rarely reaches.
TEST(IPLiterals, AgreeWithTheCLibraryAtTheEdges) {
  for (const char* text : {
           "0.0.0.0",
           "255.255.255.255",
           "256.1.1.1",
           "00.1.1.1",
           "1.1.1.01",
           "1.1.1",
           "1.1.1.1.",
           "4294967297.0.0.1",
           "::",
           ":::",
           "::0",
           "0::",
           ":0::",
           "0:",
           "1:2:3:4:5:6:7:8",
           "1:2:3:4:5:6:7::",
           "::2:3:4:5:6:7:8",
           "1:2:3:4:5:6:7:8::",
           "::1:2:3:4:5:6:7:8",
           "1::2::3",
           "00000::",
           "0000::",
           "::ffff:1.2.3.4",
           "1:2:3:4:5:6:1.2.3.4",
           "1:2:3:4:5:6:7:1.2.3.4",
           "1:2:3:4:5::1.2.3.4",
           "::1.2.3.4:5",
           "::1234.1.1.1",
           "::ab.1.1.1",
           "::1.2.3",
           "::01.2.3.4",
           "1.2.3.4::",
       }) {
    ExpectSameAsLibc(text);
  }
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
    if (i % 4 == 0) {  // an IPv4-mapped address, written with a dotted quad
      a = IPv6Bytes{};
      a[10] = a[11] = 0xff;
      a[12] = static_cast<std::uint8_t>(rng());
      a[15] = 1;
    }
    ASSERT_NE(inet_ntop(AF_INET6, a.data(), buf, sizeof buf), nullptr);
    EXPECT_EQ(ParseIPv6(buf), a) << buf;
    IPv4Bytes b{static_cast<std::uint8_t>(rng()), 0, static_cast<std::uint8_t>(rng()), 9};
    ASSERT_NE(inet_ntop(AF_INET, b.data(), buf, sizeof buf), nullptr);
    EXPECT_EQ(ParseIPv4(buf), b) << buf;
  }
}

}  // namespace
}  // namespace netaddr
