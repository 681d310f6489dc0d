#include "common/netaddr/ip.h"

#include <gtest/gtest.h>

#include <string>

namespace netaddr {
namespace {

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

}  // namespace
}  // namespace netaddr
