/*
 * Table tests for PATH candidate lists, Windows argument quoting and the choice of decoding for
 * Windows output.
 */
#include "util/process_text.h"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(ProgramCandidates, Lists) {
  // In "::/bin/:" the empty elements are skipped and "/bin/" gets no extra slash; "./nmcli" holds
  // a slash, so the path list is not searched; the quoted "C:\ab" loses its quotes.
  struct Case {
    std::string name, path;
    char list_sep;
    std::string path_sep;
    std::vector<std::string> exts;
    std::vector<std::string> want;
  } cases[] = {
      {"nmcli", "/usr/sbin:/usr/bin", ':', "/", {}, {"/usr/sbin/nmcli", "/usr/bin/nmcli"}},
      {"nmcli", "::/bin/:", ':', "/", {}, {"/bin/nmcli"}},
      {"nmcli", "", ':', "/", {}, {}},
      {"./nmcli", "/bin", ':', "/", {}, {"./nmcli"}},
      {"reg", "C:\\Windows\\system32;\"C:\\ab\"", ';', "\\/:", {".COM", ".EXE"},
       {"C:\\Windows\\system32\\reg.COM", "C:\\Windows\\system32\\reg.EXE", "C:\\ab\\reg.COM",
        "C:\\ab\\reg.EXE"}},
      {"route.exe", "C:\\w", ';', "\\/:", {".COM", ".EXE"}, {"C:\\w\\route.exe"}},
      {"C:\\w\\netsh", "C:\\x", ';', "\\/:", {".EXE"}, {"C:\\w\\netsh.EXE"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProgramCandidates(c.name, c.path, c.list_sep, c.path_sep, c.exts), c.want) << c.name << " " << c.path;
}

TEST(WindowsCommandLine, QuotingFollowsTheRuntimeRules) {
  struct Case {
    std::string arg, want;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\path\\", "C:\\path\\"},                          // no quoting: backslashes stay
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},                // doubled before the closing quote
      {"a\\\"b", "\"a\\\\\\\"b\""},                          // a\"b: backslash doubled, quote escaped
      {"a\\\\b c", "\"a\\\\b c\""},                          // not before a quote: kept as they are
      {"-Command", "-Command"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteWindowsArg(c.arg), c.want) << c.arg;
  // Only the third argument holds blanks and quotes, so only it is wrapped, with a backslash
  // before each inner quote.
  EXPECT_EQ(WindowsCommandLine({"netsh", "interface", "set name=\"x y\""}),
            "netsh interface \"set name=\\\"x y\\\"\"");
}

TEST(WindowsOutput, Decoding) {
  auto oem = [](std::string_view s) { return "OEM(" + std::string(s) + ")"; };
  struct Case {
    std::string name, bytes, want;
  } cases[] = {
      {"utf16 with mark", std::string("\xFF\xFE" "A\0b\0", 6), "Ab"},
      {"utf16 without mark", std::string("I\0P\0\r\0\n\0", 8), "IP\r\n"},
      {"utf16 non-ascii", std::string("\xFF\xFE\xE9\0\x3D\xD8\x00\xDE", 8), "\xC3\xA9\xF0\x9F\x98\x80"},
      {"utf8", "Ethernet \xC3\xA9\n", "Ethernet \xC3\xA9\n"},
      {"utf8 with mark", "\xEF\xBB\xBFok", "ok"},
      {"oem", "caf\x82", "OEM(caf\x82)"},
      {"empty", "", ""},
  };
  // "caf\x82" is not valid UTF-8 and ends in the OEM decoder; the empty input is too short for
  // UTF-16 and comes back as empty UTF-8.
  for (const auto& c : cases) EXPECT_EQ(DecodeWindowsOutput(c.bytes, oem), c.want) << c.name;
}

}  // namespace
}  // namespace util
