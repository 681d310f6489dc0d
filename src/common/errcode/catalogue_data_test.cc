// The catalogue's data as a whole: the sections, names, constants and
// texts, and every type made and asked for all it answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <source_location>
#include <string>
#include <vector>

#include "common/errcode/catalogue.h"
#include "common/errcode/catalogue_test_util.h"

namespace errcode {
namespace {

using testing_util::CountOf;
using testing_util::kUnknownLocale;
using testing_util::StderrOf;

// --- Invariants of the catalogue data ---------------------------------------

struct Section {
  // Facility every row of the section must carry; rows of one section never mix facilities.
  errcode::Facility facility;
  // Code of the section's first row; row k of the section must carry base + k, so codes inside a
  // section run without gaps.
  std::uint64_t base;
  // Rows in the section; the running offset over all sections must land exactly on the catalogue's
  // 548 rows.
  std::size_t count;
  // Type names of the section's first and last rows, found at offsets i and i + count - 1 of
  // CatalogueTypes().
  const char* first;
  const char* last;
  // Forms: template / message as template / fixed / bilingual.
  std::size_t templ, message, fixed, bilingual;
  // Rows of the section with RetryRule::kNever; every other row is kUnlessDenied.
  std::size_t never;
};

// Sections in registration order, Common first and then the rest in Facility order. The four form
// counts of a row add up to its count, e.g. Reader has 10 + 5 + 8 + 0 = 23.
const std::vector<Section> kSections = {
    {CommonFacility, 0x6000, 54, "ConnectionFailedError", "TspValidationError", 53, 0, 1, 0, 4},
    {ConversionAgentFacility, 0xC000, 10, "ConversionAgentClientError", "PreparationFailedError", 9, 1, 0, 0, 0},
    {EventManagerFacility, 0x9000, 3, "EventManagerClientError", "CancelEventsFileDownloadError", 3, 0, 0, 0, 0},
    {FilesAgentFacility, 0xA000, 16, "FilesAgentClientError", "ShareAlreadyExistError", 15, 0, 1, 0, 4},
    {HyperVFacility, 0x8000, 20, "HyperVAgentInternalError", "HyperVPortIsBusyError", 19, 1, 0, 0, 0},
    {NwAgentFacility, 0xB000, 41, "NwAgentClientError", "UncompressDataFromEtcdFailedError", 41, 0, 0, 0, 0},
    {OrchestratorFacility, 0x5000, 236, "TaskCanceledError", "TaskWarningError", 230, 4, 2, 0, 1},
    {ReaderFacility, 0x1000, 23, "VDDKError", "VDDKUninitialisedError", 10, 5, 8, 0, 14},
    {SrcAgentFacility, 0x3000, 105, "VCConnectionError", "TargetNotPermittedError", 83, 10, 11, 1, 35},
    {TgtAgentFacility, 0x4000, 27, "TgtAgentVantelConnectionError", "UpdateVmPropertyFailedError", 26, 0, 0, 1, 0},
    {UpgradeServiceFacility, 0x7000, 3, "UpgradeError", "InvalidSoftwarePackageError", 3, 0, 0, 0, 0},
    {WriterFacility, 0x2000, 10, "JustErrorCodeError", "SetFileSizeFailedError", 6, 1, 3, 0, 2},
};

// Walks CatalogueTypes() section by section with a running offset i, checking each row's facility,
// its code and the per-section tallies of forms and kNever rules.
TEST(CatalogueData, SectionsInRegistrationOrder) {
  const auto all = CatalogueTypes();
  ASSERT_EQ(all.size(), 548u);
  ASSERT_EQ(kCatalogueSize, 548u);
  std::size_t i = 0;
  for (const auto& s : kSections) {
    SCOPED_TRACE(s.first);
    // Asserts before indexing, so a count larger than what was registered stops the test instead
    // of reading past the span.
    ASSERT_LE(i + s.count, all.size());
    EXPECT_EQ(all[i]->type_name, s.first);
    EXPECT_EQ(all[i + s.count - 1]->type_name, s.last);
    std::size_t forms[4] = {};
    std::size_t never = 0;
    for (std::size_t k = 0; k < s.count; ++k) {
      const TypeRow& t = *all[i + k]->row;
      EXPECT_EQ(t.facility, s.facility) << t.type_name;
      EXPECT_EQ(t.code, s.base + k) << t.type_name;
      // UIForm's four enumerators convert to 0..3 in declaration order, so the form indexes the
      // array directly; a fifth form would overflow it.
      ++forms[static_cast<int>(t.form)];
      // The bool adds 1 only for kNever rows.
      never += t.retry == RetryRule::kNever;
    }
    EXPECT_EQ(forms[static_cast<int>(UIForm::kTemplate)], s.templ);
    EXPECT_EQ(forms[static_cast<int>(UIForm::kMessage)], s.message);
    EXPECT_EQ(forms[static_cast<int>(UIForm::kFixed)], s.fixed);
    EXPECT_EQ(forms[static_cast<int>(UIForm::kBilingual)], s.bilingual);
    EXPECT_EQ(never, s.never);
    i += s.count;
  }
  // Rows left over after the last listed section fail here, so every registered type belongs to
  // some section.
  EXPECT_EQ(i, all.size());
}

// Every code constant with the type name of its row, as the rows spell them.
struct NamedConstant {
  // Spelled exactly as the .def row builds it, compared with the registered type name by position.
  std::string_view type_name;
  std::uint64_t value;
};
// Each ERRCODE_TYPE row expands to a pair of the type name and its constant: Name EOF gives
// {"EOFError", kEOF}. Other row fields are swallowed by the ellipsis.
#define ERRCODE_TYPE(Fac_, Code_, Name_, ...) {#Name_ "Error", k##Name_},
// Filled in .def order, which must be the registration order for the positional comparison below
// to hold.
constexpr NamedConstant kConstants[] = {
#include "common/errcode/errors/catalogue.def"
};
#undef ERRCODE_TYPE

// Ties the code constants to the rows: a few fixed values at compile time, the .def table by
// position, then per row uniqueness, the constant's spelling, the dynamic type and both lookups.
TEST(CatalogueData, NamesConstantsAndCodes) {
  // 0x602e is 0x6000 + 46, a Common row, since Common starts at 0x6000.
  static_assert(kGeneratePrepConfFromFileFailed == 0x602e);
  // 0x6035 is 0x6000 + 53, the last of Common's 54 rows, matching kSections.
  static_assert(kConnectionFailed == 0x6000 && kTspValidation == 0x6035);
  // 0x2009 is 0x2000 + 9, the last of Writer's 10 rows.
  static_assert(kSetFileSizeFailed == 0x2009);
  EXPECT_EQ(CatalogueTypeByName("EOFError")->row->code, kEOF);
  // Each constant holds its own type's code.
  ASSERT_EQ(std::size(kConstants), CatalogueTypes().size());
  for (std::size_t i = 0; i < std::size(kConstants); ++i) {
    EXPECT_EQ(CatalogueTypes()[i]->type_name, kConstants[i].type_name);
    EXPECT_EQ(CatalogueTypes()[i]->row->code, kConstants[i].value) << kConstants[i].type_name;
  }

  std::set<std::string_view> names;
  std::set<std::uint64_t> codes;
  for (const ConcreteType* type : CatalogueTypes()) {
    const TypeRow& t = *type->row;
    // insert(...).second is false for a value already present, so a repeated name or code fails at
    // its second occurrence.
    EXPECT_TRUE(names.insert(t.type_name).second) << t.type_name;
    EXPECT_TRUE(codes.insert(t.code).second) << t.type_name;
    EXPECT_EQ(type->type_name, t.type_name);
    ASSERT_TRUE(t.type_name.ends_with("Error")) << t.type_name;
    std::string constant = "k";
    // Drops the 5-letter "Error" suffix: "ConnectionFailedError" must give the constant name
    // "kConnectionFailed".
    constant += t.type_name.substr(0, t.type_name.size() - 5);
    EXPECT_EQ(t.constant_name, constant);
    // MakeZeroRecord must build the dynamic type recorded in type->id, not merely a
    // CatalogueError.
    EXPECT_EQ(typeid(*MakeZeroRecord(*type)), *type->id) << t.type_name;
    // Only the type that the programs raise has a C++ type of its own.
    const bool own_type = t.code == kGeneratePrepConfFromFileFailed;
    EXPECT_EQ(*type->id == typeid(CatalogueError), !own_type) << t.type_name;
    // The lookups find every type.
    EXPECT_EQ(CatalogueTypeByCode(t.code), type) << t.type_name;
    EXPECT_EQ(CatalogueTypeByName(t.type_name), type) << t.type_name;
  }
  EXPECT_EQ(*CatalogueTypeByCode(kGeneratePrepConfFromFileFailed)->id, typeid(GeneratePrepConfFromFileFailedError));
}

// Codes outside every section or one past a section's last row (0x6036 after Common, 0x50ec after
// Orchestrator's 236 rows), values whose low bits alone would match 0x6000, and names differing in
// suffix, case or prefix must all miss.
TEST(CatalogueData, LookupsOfWhatIsNotThere) {
  for (const std::uint64_t code : {std::uint64_t{0}, std::uint64_t{0x6036}, std::uint64_t{0x50ec},
                                   std::uint64_t{0xd000}, std::uint64_t{0x16000}, std::uint64_t{0x1'0000'6000},
                                   std::uint64_t{AgentInUseByAnotherSkarnelErrCode}, ~std::uint64_t{0}}) {
    EXPECT_EQ(CatalogueTypeByCode(code), nullptr) << std::hex << code;
  }
  // "ZZZError" and "AAAError" sort after and before every real name, probing both ends of the
  // names.
  for (const std::string_view name : {"", "Error", "ConnectionFailed", "connectionFailedError",
                                      "*errcode.ConnectionFailedError", "ZZZError", "AAAError"}) {
    EXPECT_EQ(CatalogueTypeByName(name), nullptr) << name;
  }
}

// For every row, checks the field names, the placeholders in its three texts and which texts its
// form fills. It then tallies HTTP statuses and own-field counts against fixed totals.
TEST(CatalogueData, FieldsAndTexts) {
  // Matches a placeholder such as {{.FilePath}}, capturing the field name in group 1.
  const std::regex action("\\{\\{\\.([A-Za-z_][A-Za-z0-9_]*)\\}\\}");
  // Keys that the record itself uses, Location among them in KVMap; an own field of one of these
  // names would clash with them.
  const std::set<std::string_view> reserved = {"Location", "TypeName", "Code", "Facility", "KVMap"};
  std::map<std::size_t, int> by_field_count;  // service sections only
  std::map<int, int> common_status, service_status;
  for (const ConcreteType* type : CatalogueTypes()) {
    const TypeRow& t = *type->row;
    SCOPED_TRACE(std::string(t.type_name));
    const auto fields = t.fields.view();
    std::set<std::string_view> own(fields.begin(), fields.end());
    // The set drops repeats, so a smaller set means a field name occurs twice.
    EXPECT_EQ(own.size(), fields.size()) << "field names repeat";
    for (const auto f : fields) EXPECT_FALSE(reserved.contains(f)) << f;

    // Every placeholder names an own field, and placeholders are the only actions.
    for (const std::string_view text : {t.message, t.en_us, t.de_de}) {
      const std::string s(text);
      for (auto it = std::sregex_iterator(s.begin(), s.end(), action); it != std::sregex_iterator(); ++it) {
        EXPECT_TRUE(own.contains((*it)[1].str())) << (*it)[1].str() << " in \"" << s << "\"";
      }
      // Once the well-formed placeholders are removed, any {{ or }} left means a malformed action,
      // such as {{ .X}} or {{X}}.
      const std::string rest = std::regex_replace(s, action, "");
      EXPECT_EQ(rest.find("{{"), std::string::npos) << s;
      EXPECT_EQ(rest.find("}}"), std::string::npos) << s;
    }

    EXPECT_FALSE(t.message.empty());
    // Each form must fill exactly the texts it reads: kTemplate only en_us, kBilingual both,
    // kMessage and kFixed neither.
    switch (t.form) {
      case UIForm::kTemplate:
        EXPECT_FALSE(t.en_us.empty());
        EXPECT_TRUE(t.de_de.empty());
        break;
      case UIForm::kMessage:
      case UIForm::kFixed:
        EXPECT_TRUE(t.en_us.empty());
        EXPECT_TRUE(t.de_de.empty());
        break;
      case UIForm::kBilingual:
        EXPECT_FALSE(t.en_us.empty());
        EXPECT_FALSE(t.de_de.empty());
        break;
    }
    // Error() ends with the message, so this word in a message would make every record of a
    // kUnlessDenied row non-retryable.
    EXPECT_EQ(t.message.find("AccessDeniedException"), std::string_view::npos);
    // Common rows and service rows are tallied apart; field counts are tallied for the service
    // sections only.
    if (t.facility == CommonFacility) {
      ++common_status[t.http_status];
    } else {
      ++service_status[t.http_status];
      ++by_field_count[fields.size()];
    }
  }
  // 44 + 6 + 2 + 1 + 1 = 54, the Common section's row count.
  EXPECT_EQ(common_status, (std::map<int, int>{{500, 44}, {422, 6}, {409, 2}, {401, 1}, {429, 1}}));
  // These add up to 494, the 548 rows less Common's 54; the field-count tally below sums to 494 as
  // well.
  EXPECT_EQ(service_status, (std::map<int, int>{{500, 353}, {409, 74}, {422, 37}, {404, 11}, {400, 7}, {503, 6},
                                                {401, 3}, {403, 2}, {501, 1}}));
  EXPECT_EQ(by_field_count, (std::map<std::size_t, int>{{0, 37}, {1, 192}, {2, 168}, {3, 82}, {4, 15}}));
}

// --- Every type, filled -----------------------------------------------------

// A value that the escaping and decoding of the texts must bring through
// unchanged: markup characters and an ampersand that starts no reference.
std::string ValueFor(std::string_view field) {
  // For field FilePath this gives <FilePath> & 'q' "+". Each field gets a distinct value, so a
  // value landing in the wrong field shows.
  std::string value = "<";
  value += field;
  value += "> & 'q' \"+\"";
  return value;
}

// A record of `type` with ValueFor each own field, made as its own C++ type.
std::unique_ptr<CatalogueError> MakeFilled(const ConcreteType& type) {
  const TypeRow& row = *type.row;
  // The one type with its own C++ class goes through its factory, so the record's dynamic type
  // matches type->id. Its Location is then this line of MakeFilled.
  if (*type.id == typeid(GeneratePrepConfFromFileFailedError)) {
    return NewGeneratePrepConfFromFileFailedError(ValueFor(row.fields.names[0]));
  }
  std::vector<std::string> values;
  for (const auto f : row.fields.view()) values.push_back(ValueFor(f));
  // The vector converts to the span parameter; the constructor moves the strings out of it.
  return std::make_unique<CatalogueError>(row, values, std::source_location::current());
}

// Substitutes the record's values for the placeholders.
std::string Expand(std::string_view text, const TypeRow& t) {
  std::string out(text);
  for (const auto f : t.fields.view()) {
    const std::string placeholder = "{{." + std::string(f) + "}}";
    // Resumes the search after the inserted value, so a placeholder text inside a value is never
    // expanded again.
    for (auto pos = out.find(placeholder); pos != std::string::npos; pos = out.find(placeholder, pos)) {
      out.replace(pos, placeholder.size(), ValueFor(f));
      pos += ValueFor(f).size();
    }
  }
  return out;
}

// Lower-case hex without prefix or padding, e.g. 0x602e gives "602e", as Error() prints it after
// "0x".
std::string Hex(std::uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
  return buf;
}

// For every row, builds a filled record and checks its identity getters, the layout of Error(),
// the UI text and the stderr records for three locales, and the retry rule.
TEST(CatalogueSweep, EveryTypeFilled) {
  ASSERT_EQ(CatalogueTypes().size(), kCatalogueSize);
  for (std::size_t i = 0; i < CatalogueTypes().size(); ++i) {
    const std::unique_ptr<CatalogueError> err = MakeFilled(*CatalogueTypes()[i]);
    const TypeRow& t = err->Row();
    SCOPED_TRACE(std::string(t.type_name));
    ASSERT_EQ(&t, CatalogueTypes()[i]->row);
    EXPECT_EQ(typeid(*err), *CatalogueTypes()[i]->id);
    EXPECT_EQ(err->GetTypeName(), t.type_name);
    EXPECT_EQ(err->GetCode(), t.code);
    EXPECT_EQ(err->GetFacility(), t.facility);
    // The own fields plus Location, so a type with 2 own fields has 3 entries.
    EXPECT_EQ(err->KVMap.size(), t.fields.count + 1);
    EXPECT_EQ(err->KVMap.at("Location"), err->GetLocation());

    // Error: every entry, sorted, then the message and the code.
    const std::string text = err->Error();
    // Error() is "[" then the entries then "] " then the message and " (error=0x<code>)", e.g.
    // ending "] Connection failed (error=0x6000)".
    const std::string tail = "] " + std::string(t.message) + " (error=0x" + Hex(t.code) + ")";
    EXPECT_TRUE(text.starts_with("[") && text.ends_with(tail)) << text;
    std::vector<std::pair<std::string, std::size_t>> entries;  // entry text, where it stands
    for (const auto& [key, value] : err->KVMap) {
      const std::string entry = key + "=\"" + value + "\"";
      // Stores each entry text with the position where it was found in Error().
      entries.emplace_back(entry + ", ", text.find(entry));
      EXPECT_NE(entries.back().second, std::string::npos) << entry << " in " << text;
    }
    // Sorting by entry text and then finding the positions ascending proves that Error() lists the
    // entries in key order.
    std::sort(entries.begin(), entries.end());
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; }))
        << text;
    const std::string bare = std::string(t.message) + " (error=0x" + Hex(t.code) + ")";
    // A zero record has no entries, so Error() drops the bracket but still prints the row's
    // message and code.
    EXPECT_EQ(MakeZeroRecord(*CatalogueTypes()[i])->Error(), bare);

    // UI texts, and the records each form writes.
    std::map<std::string, std::string> ui;
    const std::string log = StderrOf([&] {
      for (const char* locale : {"en_US", "de_DE", "fr_FR"}) ui[locale] = err->GetUIErrorMessage(locale);
    });
    const std::string message = Expand(t.message, t);
    // The logged record carries the raw message with its placeholders unexpanded; record_for puts
    // the locale in place of %s.
    const std::string record = "Unknown locale %s, will use default message " + std::string(t.message) + "\n";
    auto record_for = [&](const std::string& locale) {
      std::string r = record;
      r.replace(r.find("%s"), 2, locale);
      return r;
    };
    std::vector<std::string> want_records;
    // kTemplate and kMessage log for de_DE and fr_FR, kBilingual only for fr_FR, and kFixed never
    // logs.
    switch (t.form) {
      case UIForm::kTemplate:
        EXPECT_EQ(ui["en_US"], Expand(t.en_us, t));
        EXPECT_EQ(ui["de_DE"], message);
        want_records = {record_for("de_DE"), record_for("fr_FR")};
        break;
      case UIForm::kMessage:
        EXPECT_EQ(ui["en_US"], message);
        EXPECT_EQ(ui["de_DE"], message);
        want_records = {record_for("de_DE"), record_for("fr_FR")};
        break;
      case UIForm::kFixed:
        EXPECT_EQ(ui["en_US"], message);
        EXPECT_EQ(ui["de_DE"], message);
        break;
      case UIForm::kBilingual:
        EXPECT_EQ(ui["en_US"], Expand(t.en_us, t));
        EXPECT_EQ(ui["de_DE"], Expand(t.de_de, t));
        want_records = {record_for("fr_FR")};
        break;
    }
    // fr_FR has no template in any form, so it always falls back to the expanded message.
    EXPECT_EQ(ui["fr_FR"], message);
    // The count guards against extra records; the loop below checks that the expected ones appear
    // in the order the locales were asked.
    EXPECT_EQ(CountOf(log, kUnknownLocale), static_cast<int>(want_records.size())) << log;
    std::size_t from = 0;
    for (const auto& r : want_records) {
      const auto pos = log.find(r, from);
      EXPECT_NE(pos, std::string::npos) << r << " in " << log;
      // After a miss the search keeps its old start, so one missing record does not hide the
      // checks for the rest.
      from = pos == std::string::npos ? from : pos + r.size();
    }

    // Retry rule: the word anywhere in the entries denies, field or location.
    const bool retryable = t.retry == RetryRule::kUnlessDenied;
    // The filled values hold no "AccessDeniedException", so only the row's rule decides.
    EXPECT_EQ(err->IsRetryable(), retryable);
    // The word in the last own field, or in Location for any type, must deny retry even for
    // kUnlessDenied rows.
    if (t.fields.count > 0) {
      auto denied = MakeFilled(*CatalogueTypes()[i]);
      denied->KVMap.at(std::string(t.fields.names[t.fields.count - 1])) += " AccessDeniedException";
      EXPECT_FALSE(denied->IsRetryable());
    }
    auto denied_location = MakeFilled(*CatalogueTypes()[i]);
    denied_location->KVMap.at("Location") += "/AccessDeniedException";
    EXPECT_FALSE(denied_location->IsRetryable());
  }
}

}  // namespace
}  // namespace errcode
