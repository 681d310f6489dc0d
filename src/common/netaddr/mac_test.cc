/*
 * Checks ParseMAC and MacString together. Every accepted text form of a 6-, 8- or 20-octet address
 * must parse and print back as lower-case colon-joined octets. Every refused shape must give a
 * failed result whose value holds no octets.
 */
#include "common/netaddr/mac.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace netaddr {
namespace {

using ::testing::IsEmpty;

TEST(ParseMAC, AcceptsTheThreeLengthsInEveryTextForm) {
  struct Case {
    const char* text;
    const char* canonical;
  } cases[] = {
      {"52:54:00:ab:cd:ef", "52:54:00:ab:cd:ef"},
      {"52-54-00-AB-CD-EF", "52:54:00:ab:cd:ef"},
      {"52:54:00:Ab:cD:eF", "52:54:00:ab:cd:ef"},
      {"5254.00ab.cdef", "52:54:00:ab:cd:ef"},
      {"02:00:5e:10:00:00:00:01", "02:00:5e:10:00:00:00:01"},
      {"0200.5e10.0000.0001", "02:00:5e:10:00:00:00:01"},
      {"00:00:00:00:fe:80:00:00:00:00:00:00:02:00:5e:10:00:00:00:01",
       "00:00:00:00:fe:80:00:00:00:00:00:00:02:00:5e:10:00:00:00:01"},
      {"0000.0000.fe80.0000.0000.0000.0200.5e10.0000.0001",
       "00:00:00:00:fe:80:00:00:00:00:00:00:02:00:5e:10:00:00:00:01"},
  };
  for (const auto& c : cases) {
    auto r = ParseMAC(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.err;
    // Comparing the printed form rather than the octets checks both functions at once: mixed case,
    // dashes and dotted groups must all come back as the same canonical string.
    EXPECT_EQ(MacString(r.value), c.canonical) << c.text;
  }
}

TEST(ParseMAC, RefusesOtherShapes) {
  for (const char* text : {
           "",
           "52:54:00:ab:cd",           // 5 octets
           "52:54:00:ab:cd:ef:01",     // 7 octets
           "52:54:00:ab:cd:ef:",       // trailing separator
           "52:54-00:ab:cd:ef",        // mixed separators
           "52:54:00:ab:cd:eg",        // not hex
           "5:254:00:ab:cd:ef",        // one-digit group
           "52.54.00.ab.cd.ef",        // two-digit groups with dots
           "5254:00ab:cdef",           // four-digit groups with colons
           "5254.00ab.cdef.",          // trailing dot
           "5254.00ab.cde",            // short group
           " 52:54:00:ab:cd:ef",       // blank
           "52:54:00:ab:cd:ef\n",      // line end
           "+2:54:00:ab:cd:ef",
       }) {
    auto r = ParseMAC(text);
    EXPECT_FALSE(r.ok()) << '"' << text << '"';
    // A refusal carries no octets at all, not even for texts such as the 5-octet one whose groups
    // are all valid hex.
    EXPECT_THAT(r.value, IsEmpty());
  }
  // The message quotes the input text after "address", and the error's kind is kSyntax.
  EXPECT_EQ(ParseMAC("zz").err, "address zz: invalid MAC address");
  EXPECT_TRUE(ParseMAC("zz").err.Is(util::ErrorKind::kSyntax));
}

}  // namespace
}  // namespace netaddr
