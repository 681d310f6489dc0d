/*
 * Tests single catalogue types through what they answer: the prep-config factory and the record it
 * builds, zero records, the row's code in Error(), the HTTP status and retry rule taken from the
 * row, and the UI text per form and locale. RowOf, Zero and Filled build records straight from a
 * row looked up by code. Filled takes the caller's source_location by default, so Location names
 * the test line. StderrOf captures what GetUIErrorMessage logs, and CountOf counts the
 * unknown-locale records in it.
 */
#include "common/errcode/catalogue.h"

#include <gtest/gtest.h>

#include <regex>
#include <source_location>
#include <stdexcept>
#include <string>
#include <memory>
#include <vector>

#include "common/errcode/catalogue_test_util.h"

namespace errcode {
namespace {

using testing_util::CountOf;
using testing_util::kUnknownLocale;
using testing_util::StderrOf;

// The catalogue row of `code`.
const TypeRow& RowOf(std::uint64_t code) {
  const ConcreteType* type = CatalogueTypeByCode(code);
  // Throwing instead of returning null makes a wrong constant fail the test at the lookup, not
  // later as a null dereference.
  if (type == nullptr) throw std::invalid_argument("no catalogue type has code " + std::to_string(code));
  return *type->row;
}

// A record of the type of `code` with every field at zero.
std::shared_ptr<CatalogueError> Zero(std::uint64_t code) { return std::make_shared<CatalogueError>(RowOf(code)); }

// A record of the type of `code` with these own values, made at the caller.
std::shared_ptr<CatalogueError> Filled(std::uint64_t code, std::vector<std::string> values,
                                       std::source_location where = std::source_location::current()) {
  // The default argument is evaluated at the call, so the record's Location is the test's line,
  // not this helper's.
  return std::make_shared<CatalogueError>(RowOf(code), values, where);
}

// --- The prep-config reader's failure -------------------------------------

TEST(NewGeneratePrepConfFromFileFailedError, RecordsTheCallerAndThePath) {
  // __LINE__ + 1 is the next line, where the factory's default source_location is taken.
  const int line = __LINE__ + 1;
  std::unique_ptr<ErrorCode> err = NewGeneratePrepConfFromFileFailedError("/p/f.json");
  ASSERT_NE(err, nullptr);
  const std::string location = std::string(__FILE__) + ":" + std::to_string(line);
  // Named as in the source tree, whichever folder the build ran in.
  ASSERT_EQ(location, "src/common/errcode/catalogue_test.cc:" + std::to_string(line));

  // Entries are listed sorted by key, FilePath before Location.
  EXPECT_EQ(err->Error(), "[FilePath=\"/p/f.json\", Location=\"" + location +
                              "\"] Generating ZID's preparation config from given file failed. (error=0x602e)");
  EXPECT_EQ(err->GetLocation(), location);
  EXPECT_EQ(err->GetTypeName(), "GeneratePrepConfFromFileFailedError");
  EXPECT_EQ(err->GetCode(), 0x602eu);
  EXPECT_EQ(err->GetFacility(), CommonFacility);
  EXPECT_EQ(err->GetHTTPStatusCode(), 500);
  EXPECT_TRUE(err->IsRetryable());

  // A reference dynamic_cast throws std::bad_cast if the factory returned some other type.
  const auto& rec = dynamic_cast<const GeneratePrepConfFromFileFailedError&>(*err);
  EXPECT_EQ(rec.KVMap, (KeyValueMap{{"FilePath", "/p/f.json"}, {"Location", location}}));
  ASSERT_NE(rec.Field("FilePath"), nullptr);
  EXPECT_EQ(*rec.Field("FilePath"), "/p/f.json");
  // Field finds own fields only; Location is in KVMap but is not an own field.
  EXPECT_EQ(rec.Field("Location"), nullptr);
}

TEST(NewGeneratePrepConfFromFileFailedError, TwoCallSitesTellApart) {
  auto first = NewGeneratePrepConfFromFileFailedError("x");
  auto second = NewGeneratePrepConfFromFileFailedError("x");
  // Two calls on different lines get different source_locations, so the Locations differ.
  EXPECT_NE(first->GetLocation(), second->GetLocation());
}

TEST(NewGeneratePrepConfFromFileFailedError, PathsAreStoredUnchanged) {
  auto empty = NewGeneratePrepConfFromFileFailedError("");
  EXPECT_TRUE(empty->Error().starts_with("[FilePath=\"\", Location=\"")) << empty->Error();

  // The Error text is decoded as a whole; the record and the UI text keep the path.
  auto ref = NewGeneratePrepConfFromFileFailedError("/tmp/a&amp;b.json");
  EXPECT_TRUE(ref->Error().starts_with("[FilePath=\"/tmp/a&b.json\", ")) << ref->Error();
  EXPECT_EQ(*ref->Field("FilePath"), "/tmp/a&amp;b.json");
  EXPECT_EQ(ref->KVMap.at("FilePath"), "/tmp/a&amp;b.json");
  std::string ui;
  const std::string log = StderrOf([&] { ui = ref->GetUIErrorMessage("en_US"); });
  EXPECT_EQ(ui, "Generating the preparation config from json file:[/tmp/a&amp;b.json] failed.");
  // This row is kTemplate, and en_US has its template, so nothing is logged.
  EXPECT_EQ(log, "");
}

// --- Behaviour of single types --------------------------------------------

TEST(CatalogueError, ZeroRecord) {
  // The one-argument constructor leaves the record empty: the getters answer zeros and empty texts
  // while Error() still uses the row's message and code.
  const CatalogueError zero(RowOf(kConnectionFailed));
  EXPECT_EQ(zero.Error(), "Connection failed (error=0x6000)");
  EXPECT_EQ(zero.GetCode(), 0u);
  EXPECT_EQ(zero.GetFacility(), 0);
  EXPECT_EQ(zero.GetTypeName(), "");
  EXPECT_EQ(zero.GetLocation(), "");
  EXPECT_TRUE(zero.KVMap.empty());
  // The template's placeholders render as empty strings when the record holds no fields.
  EXPECT_EQ(zero.GetUIErrorMessage("en_US"), "Could not connect to ''. Error : ''.");
  EXPECT_TRUE(zero.IsRetryable());
  EXPECT_EQ(Zero(kRestAPI)->Error(), "Rest api error (error=0x600a)");
  EXPECT_EQ(Zero(kTaskWarning)->Error(), std::string(RowOf(kTaskWarning).message) + " (error=0x50eb)");
}

TEST(CatalogueError, ErrorPrintsTheTypesCodeNotTheField) {
  auto rec = Filled(kConnectionFailed, {"h", "m"});
  // Code is a public field; GetCode follows it, but Error() prints the row's code.
  rec->Code = 7;
  EXPECT_EQ(rec->GetCode(), 7u);
  EXPECT_TRUE(rec->Error().ends_with("Connection failed (error=0x6000)")) << rec->Error();
}

TEST(CatalogueError, HTTPStatusFollowsTheRowNotTheName) {
  // Names such as BadRequest or EntityNotFound do not decide the status; only the row's
  // http_status does, here 500 for each of them.
  const std::vector<std::pair<std::uint64_t, int>> cases = {
      {kBadRequest, 500},     {kBadGateway, 500},         {kEntityNotFound, 500},     {kSessionTimeout, 401},
      {kInvalidIPorFQDN, 422}, {kMissingPermissions, 409}, {kUserIsRateLimited, 429},
  };
  for (const auto& [code, status] : cases) {
    EXPECT_EQ(Zero(code)->GetHTTPStatusCode(), status) << RowOf(code).type_name;
  }
}

struct RetryCase {
  const char* what;
  std::shared_ptr<ErrorCode> err;
  bool want;
};

TEST(CatalogueError, RetryRule) {
  // The check is a case-sensitive substring search of Error(). Error() decodes references first,
  // so &#68; reads as D and denies. A zero record's text holds no such word, so only kNever rows
  // answer false.
  const std::vector<RetryCase> cases = {
      {"plain", Filled(kConnectionFailed, {"h", "boom"}), true},
      {"denied in a value",
       Filled(kConnectionFailed, {"h", "x AccessDeniedException y"}),
       false},
      {"other letter case",
       Filled(kConnectionFailed, {"h", "accessdeniedexception"}), true},
      {"spelt with a reference",
       Filled(kConnectionFailed, {"h", "Access&#68;eniedException"}),
       false},
      {"zero record", Zero(kTimeout), true},
      {"never, plain", Filled(kInvalidCredentials, {"h"}), false},
      {"never, zero", Zero(kWinRMCommandFailed), false},
      {"never, firewall", Zero(kWinRMFirewall), false},
      {"never, ssh", Zero(kSSHConnectionTimeout), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.err->IsRetryable(), c.want) << c.what;
  }
}

struct LocaleCase {
  const char* what;
  std::shared_ptr<ErrorCode> err;
  std::string locale;
  std::string want;
  int records;
};

TEST(CatalogueError, UITextPerFormAndLocale) {
  auto connection = Zero(kConnectionFailed);
  auto fixed = Filled(kUnExpectedType, {"m"});
  auto bilingual = Filled(kSrcAgentNotSupported, {"vm1"});
  auto as_message = Zero(kPreparationFailed);
  auto placeholders = Filled(kCannotGenerateReport, {"export"});
  // Only the exact strings en_US and de_DE select a template; other letter cases, a hyphen, a code
  // set or an empty locale fall back to the message and log once.
  const std::vector<LocaleCase> cases = {
      {"template", connection, "en_US", "Could not connect to ''. Error : ''.", 0},
      {"lower case", connection, "en_us", "Connection failed", 1},
      {"capitals", connection, "EN_US", "Connection failed", 1},
      {"hyphen", connection, "en-US", "Connection failed", 1},
      {"code set", connection, "en_US.UTF-8", "Connection failed", 1},
      {"empty", connection, "", "Connection failed", 1},
      {"letter case only", Zero(kDataSourceNotInitialized), "en_US", "Data source not initialized", 0},
      {"letter case only, other", Zero(kDataSourceNotInitialized), "fr_FR",
       "Data Source Not Initialized", 1},
      {"leading blank kept", Zero(kInvalidIP), "fr_FR", " Cannot add provider as invalid IP provided.",
       1},
      {"fixed, de_DE", fixed, "de_DE", "Unexpected type error", 0},
      {"fixed, en_US", fixed, "en_US", "Unexpected type error", 0},
      {"fixed, empty", fixed, "", "Unexpected type error", 0},
      {"bilingual, de_DE", bilingual, "de_DE", "Migration nicht unterstützt für VM 'vm1'.", 0},
      {"bilingual, en_US", bilingual, "en_US", "Migration for VM 'vm1' not supported.", 0},
      {"bilingual, de_de", bilingual, "de_de", "Migration not supported.", 1},
      {"message form, en_US", as_message, "en_US", "Failed to prepare vms for conversion.", 0},
      {"message form, other", as_message, "it_IT", "Failed to prepare vms for conversion.", 1},
      {"placeholders in the message", placeholders, "fr_FR", "Failed to perform 'export' operation", 1},
  };
  for (const auto& c : cases) {
    std::string got;
    const std::string log = StderrOf([&] { got = c.err->GetUIErrorMessage(c.locale); });
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(CountOf(log, kUnknownLocale), c.records) << c.what << "\n" << log;
  }
}

TEST(CatalogueError, UnknownLocaleRecord) {
  const auto err = Filled(kCannotGenerateReport, {"export"});
  // Only fr_FR is asked, which has no template in any form, so exactly one record is logged.
  const std::string log = StderrOf([&] { (void)err->GetUIErrorMessage("fr_FR"); });
  // The record carries the message unrendered and the catalogue as its call site.
  EXPECT_NE(log.find("Unknown locale fr_FR, will use default message Failed to perform '{{.Action}}' operation\n"),
            std::string::npos)
      << log;
  // Expects a log-line prefix of severity E, a four-digit date, the time to microseconds, a
  // seven-character thread field and catalogue.cc as the source file.
  EXPECT_TRUE(std::regex_search(log, std::regex("E\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{6} [ 0-9]{7} catalogue\\.cc:\\d+\\] Unknown locale")))
      << log;
  // The Error text does not render the message's placeholders.
  EXPECT_NE(err->Error().find("] Failed to perform '{{.Action}}' operation (error=0x"), std::string::npos)
      << err->Error();
  // A locale holding printf directives is logged as it is.
  const std::string odd = StderrOf([&] { (void)Zero(kConnectionFailed)->GetUIErrorMessage("%s%n"); });
  // The locale is written as data, not used as a format string, so %s%n appears verbatim.
  EXPECT_NE(odd.find("Unknown locale %s%n, will use default message Connection failed"), std::string::npos) << odd;
}

}  // namespace
}  // namespace errcode
