/*
 * Exercises FlagSet parsing, its complaints, the usage listing, exit statuses and the process-wide
 * set. Most tests build their own Fixture, whose options write complaints to an in-memory stream.
 * Each test then checks both the returned Error and the text that was written.
 */
#include "util/flags.h"

#include <gtest/gtest.h>

#include <sstream>

namespace util::flags {
namespace {

// Registers rawout (bool), in (string), debug (uint) and n (int, default 7) on a set named prog,
// so complaints are followed by "Usage of prog:"; the pointers stay valid as long as the fixture's
// set does.
struct Fixture {
  std::ostringstream err;
  FlagSet set{"prog"};
  bool* b;
  std::string* s;
  unsigned* u;
  int* i;
  Fixture() {
    // Runs before any parse so that complaints and usage go to err instead of standard error.
    set.SetOutput(&err);
    b = set.Bool("rawout", false, "Print raw values");
    s = set.String("in", "", "Config file input");
    u = set.Uint("debug", 0, "Print debug logs");
    i = set.Int("n", 7, "a number");
  }
};

TEST(Flags, ValuesInEveryAcceptedForm) {
  Fixture f;
  // Covers each accepted form: a value after a blank, a double dash with "=", a bare bool, and an
  // int given in hex, so 0x10 reads 16.
  ASSERT_FALSE(f.set.Parse({"-in", "a.toml", "--debug=5", "-rawout", "--n", "0x10", "rest", "-in", "b"}));
  EXPECT_EQ(*f.s, "a.toml");
  EXPECT_EQ(*f.u, 5u);
  EXPECT_TRUE(*f.b);
  EXPECT_EQ(*f.i, 16);
  // Parsing stops at the first non-option; later options are positional.
  EXPECT_EQ(f.set.Args(), (std::vector<std::string>{"rest", "-in", "b"}));
  EXPECT_TRUE(f.set.Parsed());
}

TEST(Flags, DoubleDashEndsOptionsAndBoolTakesValueOnlyWithEquals) {
  Fixture f;
  // The bare -rawout after -rawout=false leaves it true; a bool takes no separate value, so
  // "false" is the first non-option and everything from there, "--" included, is positional.
  ASSERT_FALSE(f.set.Parse({"-rawout=false", "-rawout", "false", "--", "-in"}));
  EXPECT_TRUE(*f.b);
  EXPECT_EQ(f.set.Args(), (std::vector<std::string>{"false", "--", "-in"}));
  Fixture g;
  // A leading "--" is consumed and ends the options, so "-in" is positional and s keeps its empty
  // default.
  ASSERT_FALSE(g.set.Parse({"--", "-in", "x"}));
  EXPECT_EQ(g.set.Args(), (std::vector<std::string>{"-in", "x"}));
  EXPECT_EQ(*g.s, "");
}

TEST(Flags, Complaints) {
  struct Case {
    std::vector<std::string> args;
    std::string complaint;
  } cases[] = {
      {{"-logtostderr"}, "flag provided but not defined: -logtostderr"},
      {{"-debug", "abc"}, "invalid value \"abc\" for flag -debug: parse error"},
      {{"-debug=-1"}, "invalid value \"-1\" for flag -debug: parse error"},
      {{"-n", "99999999999"}, "invalid value \"99999999999\" for flag -n: value out of range"},
      {{"-rawout=maybe"}, "invalid boolean value \"maybe\" for -rawout: parse error"},
      {{"-in"}, "flag needs an argument: -in"},
      {{"---in"}, "bad flag syntax: ---in"},
      {{"-=x"}, "bad flag syntax: -=x"},
  };
  for (const auto& c : cases) {
    Fixture f;
    // A fresh fixture per case keeps earlier parses from leaving values or output behind.
    auto err = f.set.Parse(c.args);
    ASSERT_TRUE(err) << c.complaint;
    EXPECT_EQ(*err, c.complaint);
    // The complaint, then the usage listing.
    EXPECT_EQ(f.err.str().rfind(c.complaint + "\nUsage of prog:\n", 0), 0u) << f.err.str();
  }
}

TEST(Flags, UsageListingIsSortedWithTypesAndNonZeroDefaults) {
  Fixture f;
  // "toml" differs from the string zero text "", so its default is listed in quotes; n's 7 prints
  // bare, and defaults equal to the zero text are left out.
  f.set.String("type", "toml", "Config type.");
  // PrintDefaults writes to the stream it is given, so err holds only the listing.
  f.set.PrintDefaults(f.err);
  EXPECT_EQ(f.err.str(),
            "  -debug uint\n    \tPrint debug logs\n"
            "  -in string\n    \tConfig file input\n"
            "  -n int\n    \ta number (default 7)\n"
            "  -rawout\n    \tPrint raw values\n"
            "  -type string\n    \tConfig type. (default \"toml\")\n");
}

TEST(Flags, BadOptionExitsTwoAndHelpZeroWithUsageOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
    int status;
    std::string stderr_part;
  } cases[] = {
      {{"-nope"}, "flag provided but not defined: -nope", 2,
       "flag provided but not defined: -nope\nUsage of prog:\n  -in string"},
      {{"-h"}, kHelpRequested, 0, "Usage of prog:"},
      {{"--help"}, kHelpRequested, 0, "Usage of prog:"},
  };
  for (const auto& c : cases) {
    // No SetOutput here, so the complaint and usage must reach standard error, which the capture
    // collects.
    FlagSet set("prog");
    set.String("in", "", "input");
    ::testing::internal::CaptureStderr();
    Error err = set.Parse(c.args);
    std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, c.err) << c.args[0];
    EXPECT_EQ(ExitStatus(err), c.status) << c.args[0];
    EXPECT_NE(written.find(c.stderr_part), std::string::npos) << written;
  }
}

TEST(Flags, ProcessWideSetKeepsRegistrationsWhenNamed) {
  // Registered before InitCommandLine, so the test shows that renaming keeps options added
  // earlier.
  auto* v = CommandLine().String("flags_test_opt", "d", "x");
  InitCommandLine("tool");
  EXPECT_EQ(CommandLine().Name(), "tool");
  ASSERT_NE(CommandLine().Lookup("flags_test_opt"), nullptr);
  // Set returns an empty Error on success and writes through the pointer String returned.
  EXPECT_FALSE(CommandLine().Set("flags_test_opt", "e"));
  EXPECT_EQ(*v, "e");
}

}  // namespace
}  // namespace util::flags
