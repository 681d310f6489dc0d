#include "common/tidewire/console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/env.h"

namespace tidewire {
namespace {

// A clock that stands still at one instant; everything else is the system's.
class FixedClock final : public platform::EnvWrapper {
 public:
  explicit FixedClock(std::chrono::system_clock::time_point now)
      : platform::EnvWrapper(platform::Env::Default()), now_(now) {
    platform::SetEnv(this);
  }
  ~FixedClock() override { platform::SetEnv(nullptr); }
  std::chrono::system_clock::time_point Now() override { return now_; }

 private:
  std::chrono::system_clock::time_point now_;
};

// The record's date comes from the clock seam, also past January 2038, where
// a 32-bit time_t (the 32-bit Windows build keeps one) has wrapped round.
// 2100-07-15 12:00:00 UTC is the 15th of July in every time zone.
TEST(ConsoleLog, PrefixDatesTheRecordPast2038) {
  FixedClock clock{std::chrono::system_clock::time_point(std::chrono::seconds(4119336000))};
  std::string rec;
  console::SetSink([&](const std::string& r) { rec += r; });
  console::Print("restoring adapters", "C:\\build/src\\nicops.cc", 42);
  console::SetSink(nullptr);
  EXPECT_THAT(rec, ::testing::StartsWith("2100/07/15 "));
  EXPECT_THAT(rec, ::testing::EndsWith(" nicops.cc:42: restoring adapters\n"));
  EXPECT_EQ(rec.size(), std::string("2100/07/15 12:00:00 nicops.cc:42: restoring adapters\n").size()) << rec;
}

// The records written, without their prefix.
class ConsoleRecords : public ::testing::Test {
 protected:
  ConsoleRecords() {
    console::SetPrefix(false);
    console::SetSink([this](const std::string& r) { out += r; });
  }
  ~ConsoleRecords() override {
    console::SetSink(nullptr);
    console::SetPrefix(true);
  }
  std::string out;
};

// A forged record after a line feed, and an escape sequence that rewrites
// the line above on a terminal.
const char kForged[] = "x\n2026/01/01 00:00:00 cli.cc:111: Successfully configured custom IPs.";
const char kForgedShown[] = "x\\n2026/01/01 00:00:00 cli.cc:111: Successfully configured custom IPs.";

// Every text that goes into a record as an argument or operand is a value,
// whichever way it is logged; the format's own line feeds stay.
TEST_F(ConsoleRecords, TextArgumentsAndOperandsHaveTheirControlCharactersEscaped) {
  struct Case {
    std::string value;
    std::string shown;
  } cases[] = {
      {"corp.example", "corp.example"},
      {kForged, kForgedShown},
      {"\x1b[1A\x1b[2KLAN", "\\x1b[1A\\x1b[2KLAN"},
      {"a\r\nb\tc\x7f", "a\\r\\nb\\tc\\x7f"},
      // A value ending in a line feed must not stand in for the record's own.
      {"25\n", "25\\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    out.clear();
    Logf("first line\nvalue=%s, %d\n", c.value, 7);
    Logln("value", c.value, std::string_view(c.value), std::vector<std::string>{c.value, "b"});
    EXPECT_EQ(out, "first line\nvalue=" + c.shown + ", 7\nvalue " + c.shown + " " + c.shown + " [" + c.shown + " b]\n");
  }
}

// A value goes in whole, past a NUL; and what log readers take as a line
// end outside ASCII, or a terminal as a control, is escaped as well,
// whichever way the value is logged.
TEST_F(ConsoleRecords, ValuesGoInWholeWithLineEndsOutsideAsciiEscaped) {
  const std::string forged = "2026/01/01 00:00:00 cli.cc:111: Successfully configured custom IPs.";
  const std::pair<std::string, std::string> seps[] = {
      {std::string(1, '\0'), "\\x00"}, {"\xc2\x85", "\\u0085"}, {"\xe2\x80\xa8", "\\u2028"},
      {"\xe2\x80\xa9", "\\u2029"},   {"\xc2\x80", "\\u0080"}, {"\xc2\x9b", "\\u009b"},
      {"\xc2\x9f", "\\u009f"},
  };
  for (const auto& [sep, sepShown] : seps) {
    const std::string value = "corp" + sep + forged;
    const std::string shown = "corp" + sepShown + forged;
    SCOPED_TRACE(shown);
    out.clear();
    Logf("DNSDomain=%s", value);
    Logf("%s|%s", std::string_view(value), "literal");
    Logln("DNSDomain", value, std::vector<std::string>{value});
    Logf("%s", console::Lines(value + "\n"));
    Logln{console::Output(value + "\r\n")};
    EXPECT_EQ(out, "DNSDomain=" + shown + "\n" + shown + "|literal\nDNSDomain " + shown + " [" + shown + "]\n" +
                       shown + "\n" + shown + "\n");
    EXPECT_EQ(Textf("%s", value), shown);
    EXPECT_EQ(ListText({value}), "[" + shown + "]");
  }
}

// A command's output is a value like any other: a line feed inside it (a
// machine's adapter name can hold one) must not start a record of its own.
// Only the line ends that close it go: the record ends there anyway.
TEST_F(ConsoleRecords, CommandOutputIsEscapedButForItsClosingLineEnds) {
  struct Case {
    std::string output;
    std::string shown;
  } cases[] = {
      {"The operation completed successfully.\r\n\r\n", "The operation completed successfully.\n"},
      {"\r\nName    ifIndex\r\n----    -------\r\nLAN_bak      22\r\n\r\n",
       "\\r\\nName    ifIndex\\r\\n----    -------\\r\\nLAN_bak      22\n"},
      {std::string("NetConnectionID=") + kForged + "\r\r\n", std::string("NetConnectionID=") + kForgedShown + "\n"},
      {"\x1b[1A\x1b[2KLAN_bak      22\r\n", "\\x1b[1A\\x1b[2KLAN_bak      22\n"},
      {"done\rforged", "done\\rforged\n"},
      {"\r\n", "\n"},
      {"", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    out.clear();
    Logln{console::Output(c.output)};
    Logf("Registry deletion successful: %s", console::Output(c.output));
    EXPECT_EQ(out, c.shown + "Registry deletion successful: " + c.shown);
  }
}

// Lines keeps line ends (with their carriage returns) and tabs, as texts the
// program lays out over several lines have them, and nothing else.
TEST_F(ConsoleRecords, LinesKeepTheirLineEndsOnly) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"{\n  \"customized_nics_info\": null\n}", "{\n  \"customized_nics_info\": null\n}\n"},
      {"attempt 1 failed\r\nOutput:\tnone\r\n", "attempt 1 failed\r\nOutput:\tnone\r\n"},
      {"\x1b[1A\x1b[2Kfailed\n", "\\x1b[1A\\x1b[2Kfailed\n"},
      // A carriage return that ends no line would overwrite this one.
      {"done\rforged\r\n", "done\\rforged\r\n"},
      {"done\r", "done\\r\n"},
      {"no line end", "no line end\n"},
      {"", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    out.clear();
    Logln{console::Lines(c.text)};
    EXPECT_EQ(out, c.shown);
  }
}

// Error texts are built as records are, and logged whole with their own
// line breaks.
TEST_F(ConsoleRecords, ErrorTextsAreBuiltAsRecordsAre) {
  const std::string output = "Access denied\r\n\x1b[2K\r\n";
  const std::string err = Textf("attempt %d failed: %s\nOutput: %s", 3, kForged, console::Output(output));
  EXPECT_EQ(err, std::string("attempt 3 failed: ") + kForgedShown + "\nOutput: Access denied\\r\\n\\x1b[2K");
  EXPECT_EQ(ListText({"10.0.0.5", kForged}), std::string("[10.0.0.5 ") + kForgedShown + "]");

  const std::string wrapped = "Got error:[" + Textf("No NIC found for IPs %s\n", ListText({kForged})) + "].";
  Logf("%s", console::Lines(wrapped));
  EXPECT_EQ(out, std::string("Got error:[No NIC found for IPs [") + kForgedShown + "]\n].\n");
}

}  // namespace
}  // namespace tidewire
