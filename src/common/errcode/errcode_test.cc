/*
 * Checks the two text builders on worked inputs, the zero record and the facility numbering. It
 * then checks the encoding TypeRegistry's rules: one name per C++ type or catalogue row, one type
 * per name, and the whole catalogue agreeing with matching earlier entries. The last two tests use
 * the process-wide Registry. Register must refuse conflicts with the catalogue and change nothing,
 * and Init must register the 548 catalogue types in catalogue order, each under its code and under
 * "*errcode.<TypeName>", and fill the text map.
 */
#include "common/errcode/errcode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errcode/catalogue.h"
#include "common/errcode/type_registry.h"

namespace errcode {
namespace {

// Only KVMap is set, because both builders read nothing else from the record and take the code as
// an argument.
ErrorCodeImpl WithMap(KeyValueMap map) {
  ErrorCodeImpl impl;
  impl.KVMap = std::move(map);
  return impl;
}

struct ErrorTextCase {
  const char* what;
  KeyValueMap map;
  std::string msg;
  std::uint64_t code;
  std::string want;
};

// The sort cases trace byte order on whole entry texts. Comparing "A=\"1\", " with "A1=\"2\", ",
// the second bytes are '=' (0x3D) and '1' (0x31), so A1 comes first. '_' (0x5F) and 'b' (0x62)
// both follow '='. std::string compares chars as unsigned, so 0xC3 sorts after 'z'.
TEST(FormatErrorMessage, Texts) {
  const std::vector<ErrorTextCase> cases = {
      {"no entries", {}, "Timed out", 0x6001, "Timed out (error=0x6001)"},
      {"no entries, no decoding", {}, "a &amp; b", 0x1, "a &amp; b (error=0x1)"},
      {"lower-case hex", {}, "m", 0x50EB, "m (error=0x50eb)"},
      {"code zero", {}, "m", 0, "m (error=0x0)"},
      {"widest code", {}, "m", 0xFFFFFFFFFFFFFFFF, "m (error=0xffffffffffffffff)"},
      {"one entry", {{"K", "v"}}, "m", 0x10, "[K=\"v\"] m (error=0x10)"},
      {"digit sorts before the equals sign", {{"A", "1"}, {"A1", "2"}}, "m", 0x10,
       "[A1=\"2\", A=\"1\"] m (error=0x10)"},
      {"letter and underscore sort after it", {{"A", "1"}, {"Ab", "2"}, {"A_", "3"}}, "m", 0x10,
       "[A=\"1\", A_=\"3\", Ab=\"2\"] m (error=0x10)"},
      {"bytes compare unsigned", {{"\xc3\xa9", "1"}, {"z", "2"}}, "m", 0x10,
       "[z=\"2\", \xc3\xa9=\"1\"] m (error=0x10)"},
      {"message decoded with entries", {{"K", "v"}}, "a &amp; b", 0x1, "[K=\"v\"] a & b (error=0x1)"},
      {"values decoded", {{"A", "x&lt;y"}, {"B", "a&ltb"}, {"C", "R&D"}, {"D", "&#65;&#x42"}}, "m", 0x1,
       "[A=\"x<y\", B=\"a<b\", C=\"R&D\", D=\"AB\"] m (error=0x1)"},
      {"keys decoded too", {{"K&amp;", "v"}}, "m", 0x1, "[K&=\"v\"] m (error=0x1)"},
      {"quotes and separators inserted as they are", {{"A", "x\", B=\"y"}, {"C", "]"}}, "m", 0x1,
       "[A=\"x\", B=\"y\", C=\"]\"] m (error=0x1)"},
      {"empty value", {{"FilePath", ""}}, "m", 0x1, "[FilePath=\"\"] m (error=0x1)"},
  };
  // Values are pasted in raw, so quotes and separators inside a value look the same as the ones
  // the builder adds.
  for (const auto& c : cases) {
    EXPECT_EQ(WithMap(c.map).formatErrorMessage(c.msg, c.code), c.want) << c.what;
  }
}

struct UITextCase {
  const char* what;
  KeyValueMap map;
  std::string tmpl;
  std::string want;
};

// The template escapes values and the whole result is then decoded, so values read back unchanged:
// "a&amp;b" becomes "a&amp;amp;b" and then "a&amp;b" again. For "x&" followed by "amp;" in the
// template, escaping gives "x&amp;amp;", which decodes to "x&amp;", so a value cannot join with
// template text into a reference.
TEST(FormatUIErrorMessage, Texts) {
  const std::string tmpl = "Generating the preparation config from json file:[{{.FilePath}}] failed.";
  const std::vector<UITextCase> cases = {
      {"value placed", {{"FilePath", "/p/a&b.json"}}, tmpl,
       "Generating the preparation config from json file:[/p/a&b.json] failed."},
      {"no map", {}, tmpl, "Generating the preparation config from json file:[] failed."},
      {"missing key", {{"Other", "x"}}, "[{{.FilePath}}]", "[]"},
      {"markup in a value reads back unchanged", {{"K", "<b>\"x\" + 'y'</b>"}}, "{{.K}}", "<b>\"x\" + 'y'</b>"},
      {"references in a value are kept", {{"K", "a&amp;b &lt"}}, "{{.K}}", "a&amp;b &lt"},
      {"a value cannot complete a reference", {{"K", "x&"}}, "{{.K}}amp;", "x&amp;"},
      {"NUL in a value", {{"K", std::string("a\0b", 3)}}, "{{.K}}", "a\ufffdb"},
      {"references in the template decoded", {}, "a &amp; b &lt;c&gt; &#233;", "a & b <c> \u00e9"},
      {"refused template", {{"K", "v"}}, "<a href=\"{{.K}}\">", ""},
      {"unparsable template", {{"K", "v"}}, "{{.K", ""},
  };
  // A template the renderer refuses or cannot parse is expected to give an empty string.
  for (const auto& c : cases) {
    EXPECT_EQ(WithMap(c.map).formatUIErrorMessage(c.tmpl), c.want) << c.what;
  }
}

// A default record holds no entries, so the error text stays undecoded and a placeholder renders
// empty.
TEST(ErrorCodeImpl, ZeroRecord) {
  const ErrorCodeImpl zero;
  EXPECT_EQ(zero.GetTypeName(), "");
  EXPECT_EQ(zero.GetCode(), 0u);
  EXPECT_EQ(zero.GetLocation(), "");
  EXPECT_EQ(zero.GetFacility(), 0);
  EXPECT_TRUE(zero.KVMap.empty());
  EXPECT_EQ(zero.formatErrorMessage("m", 0x6000), "m (error=0x6000)");
  EXPECT_EQ(zero.formatUIErrorMessage("a '{{.X}}'"), "a ''");
}

TEST(Facility, Values) {
  EXPECT_EQ(CommonFacility, 1);
  EXPECT_EQ(HyperVFacility, 5);
  EXPECT_EQ(OrchestratorFacility, 7);
  EXPECT_EQ(WriterFacility, 12);
  EXPECT_EQ(AgentInUseByAnotherSkarnelErrCode, 620u);
}

// Test doubles for the encoding registry.
struct OneError : ErrorCodeImpl, ErrorCode {
  std::string Error() const override { return "one"; }
  std::uint64_t GetCode() const override { return 0; }
  errcode::Facility GetFacility() const override { return CommonFacility; }
  int GetHTTPStatusCode() const override { return 500; }
  std::string GetLocation() const override { return ""; }
  std::string GetTypeName() const override { return "OneError"; }
  std::string GetUIErrorMessage(std::string_view) const override { return ""; }
  bool IsRetryable() const override { return false; }
};
// Behaves like OneError but is a distinct C++ type, which is what the registry compares.
struct OtherError : OneError {};

// The same name with the same type is accepted again without a second entry. A second type under a
// name, or a second name for a type, is refused and leaves the one entry as it was.
TEST(TypeRegistry, RefusesConflictingNames) {
  TypeRegistry registry;
  EXPECT_EQ(registry.RegisterName("*errcode.OneError", std::make_shared<OneError>()), std::nullopt);
  EXPECT_EQ(registry.RegisterName("*errcode.OneError", std::make_shared<OneError>()), std::nullopt)
      << "the same pair again is accepted";
  EXPECT_NE(registry.RegisterName("*errcode.OneError", std::make_shared<OtherError>()), std::nullopt)
      << "a second type under one name";
  EXPECT_NE(registry.RegisterName("*errcode.Renamed", std::make_shared<OneError>()), std::nullopt)
      << "a second name for one type";
  EXPECT_EQ(registry.size(), 1u);
  ASSERT_NE(registry.Find("*errcode.OneError"), nullptr);
  EXPECT_EQ(typeid(*registry.Find("*errcode.OneError")), typeid(OneError));
  EXPECT_EQ(registry.Find("*errcode.Renamed"), nullptr);
}

// All these records are CatalogueError, yet the registry tells rows apart: a row can neither take
// another row's name nor get a second name.
TEST(TypeRegistry, EachCatalogueRowIsATypeOfItsOwn) {
  const TypeRow& timeout = *CatalogueTypeByCode(kTimeout)->row;
  const TypeRow& connection = *CatalogueTypeByCode(kConnectionFailed)->row;
  TypeRegistry registry;
  EXPECT_EQ(registry.RegisterName("*errcode.TimeoutError", std::make_shared<CatalogueError>(timeout)), std::nullopt);
  EXPECT_EQ(registry.RegisterName("*errcode.ConnectionFailedError", std::make_shared<CatalogueError>(connection)),
            std::nullopt);
  EXPECT_NE(registry.RegisterName("*errcode.TimeoutError", std::make_shared<CatalogueError>(connection)), std::nullopt);
  EXPECT_NE(registry.RegisterName("*errcode.Other", std::make_shared<CatalogueError>(timeout)), std::nullopt);
  // The prep-config row is made as its own C++ type; a generic record of it is another type.
  const TypeRow& prep = *CatalogueTypeByCode(kGeneratePrepConfFromFileFailed)->row;
  EXPECT_EQ(registry.RegisterName("*errcode.GeneratePrepConfFromFileFailedError",
                                  std::make_shared<GeneratePrepConfFromFileFailedError>()),
            std::nullopt);
  EXPECT_NE(registry.RegisterName("*errcode.GeneratePrepConfFromFileFailedError",
                                  std::make_shared<CatalogueError>(prep)),
            std::nullopt);
  EXPECT_EQ(registry.size(), 3u);

  // The catalogue as a whole agrees with what came before it, which then counts once.
  EXPECT_EQ(registry.RegisterCatalogue(), std::nullopt);
  // The three entries made above match catalogue entries, so the size is the catalogue's 548 and
  // not 551.
  EXPECT_EQ(registry.size(), 548u);
  EXPECT_EQ(registry.RegisterName("*errcode.TimeoutError", std::make_shared<CatalogueError>(timeout)), std::nullopt);
  EXPECT_NE(registry.RegisterName("*errcode.TimeoutError", std::make_shared<OneError>()), std::nullopt);
  EXPECT_NE(registry.RegisterName("*errcode.Alias", std::make_shared<CatalogueError>(
                                                        *CatalogueTypeByCode(kSetFileSizeFailed)->row)),
            std::nullopt);
  EXPECT_EQ(registry.size(), 548u);
  ASSERT_NE(registry.Find("*errcode.SetFileSizeFailedError"), nullptr);
  // Find hands back the same stored prototype on each call, not a new record.
  EXPECT_EQ(registry.Find("*errcode.SetFileSizeFailedError"), registry.Find("*errcode.SetFileSizeFailedError"))
      << "one prototype per type";
  EXPECT_EQ(registry.Find("*errcode.SetFileSizeFailedError")->Error(), MakeZeroRecord(*CatalogueTypeByCode(kSetFileSizeFailed))->Error());
}

TEST(TypeRegistry, CatalogueRefusedOverAConflict) {
  struct Case {
    const char* what;
    std::string name;
    std::shared_ptr<const ErrorCode> earlier;
  };
  const std::vector<Case> cases = {
      {"another type under a catalogue name", "*errcode.TimeoutError", std::make_shared<OneError>()},
      {"another row under a catalogue name", "*errcode.TimeoutError",
       std::make_shared<CatalogueError>(*CatalogueTypeByCode(kConnectionFailed)->row)},
      {"a catalogue type under another name", "*errcode.Alias",
       std::make_shared<CatalogueError>(*CatalogueTypeByCode(kTimeout)->row)},
  };
  // Each case gets a fresh registry, so its one earlier registration is all the catalogue meets.
  for (const auto& c : cases) {
    TypeRegistry registry;
    ASSERT_EQ(registry.RegisterName(c.name, c.earlier), std::nullopt) << c.what;
    EXPECT_NE(registry.RegisterCatalogue(), std::nullopt) << c.what;
  }
}

std::shared_ptr<ErrorCode> MakeOne() { return std::make_shared<OneError>(); }

// Init runs first so that the catalogue's names are taken and each case collides with them. The
// Registry is shared by the whole test binary. Because refused calls change nothing, the counts
// checked in the Init test hold in either test order.
TEST(Register, ConflictIsRefusedAndChangesNothing) {
  ASSERT_EQ(Init(), std::nullopt);
  // Another type under a catalogue name.
  static constexpr ConcreteType kImpostor{"ConnectionFailedError", nullptr, &typeid(OneError), &MakeOne};
  // A catalogue type under a second name.
  static const ConcreteType kAlias{"AliasError", CatalogueTypeByCode(kTimeout)->row, &typeid(CatalogueError),
                                    nullptr};
  // One catalogue row under another row's name, though both are CatalogueError.
  static const ConcreteType kSwapped{"ConnectionFailedError", CatalogueTypeByCode(kTimeout)->row,
                                     &typeid(CatalogueError), nullptr};
  struct Case {
    std::uint64_t code;
    const ConcreteType& type;
    std::string name;
  } cases[] = {
      {0x1, kImpostor, "*errcode.ConnectionFailedError"},
      {0x2, kAlias, "*errcode.AliasError"},
      {0x3, kSwapped, "*errcode.ConnectionFailedError"},
  };
  const std::size_t before = RegisteredTypes().size();
  for (const auto& c : cases) {
    util::Error err = Register(c.code, c.type);
    ASSERT_TRUE(err) << c.name;
    // rfind from position 0 can only match at the start, so this checks the message prefix.
    EXPECT_EQ(err->rfind("errcode: cannot register " + c.name + ": ", 0), 0u) << *err;
    EXPECT_EQ(RegisteredTypes().size(), before) << c.name;
  }
}

TEST(Init, RegistersTheCatalogue) {
  ASSERT_EQ(Init(), std::nullopt);
  EXPECT_EQ(Init(), std::nullopt);  // a second call changes nothing
  const auto& by_code = errorCodeToConcreteType();
  // All three views expect the catalogue alone, so no single registration may succeed before this
  // test.
  EXPECT_EQ(by_code.size(), 548u);
  EXPECT_EQ(RegisteredTypes().size(), 548u);
  EXPECT_EQ(EncodingTypes().size(), 548u);

  ASSERT_TRUE(by_code.contains(0x602e));
  EXPECT_EQ(by_code.at(0x602e)->type_name, "GeneratePrepConfFromFileFailedError");
  EXPECT_EQ(*by_code.at(0x602e)->id, typeid(GeneratePrepConfFromFileFailedError));
  EXPECT_EQ(RegisteredTypes().front()->type_name, "ConnectionFailedError");
  EXPECT_EQ(RegisteredTypes().back()->type_name, "SetFileSizeFailedError");
  EXPECT_EQ(RegisteredTypes().back()->row->code, 0x2009u);

  // Registration order is the catalogue order, each under its own code.
  const auto all = CatalogueTypes();
  ASSERT_EQ(all.size(), RegisteredTypes().size());
  // With no single calls, index i of RegisteredTypes is index i of the catalogue, and each row's
  // code maps back to its own entry.
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(RegisteredTypes()[i], all[i]) << i;
    EXPECT_EQ(by_code.at(all[i]->row->code), all[i]) << all[i]->type_name;
  }

  // The encoding knows each type by "*errcode.<TypeName>" through a zero record.
  const ErrorCode* proto = EncodingTypes().Find("*errcode.GeneratePrepConfFromFileFailedError");
  ASSERT_NE(proto, nullptr);
  EXPECT_EQ(typeid(*proto), typeid(GeneratePrepConfFromFileFailedError));
  // The prototype's fields are zero, yet Error still shows 0x602e, so Error does not take its code
  // from the record's Code field.
  EXPECT_EQ(proto->GetCode(), 0u);
  EXPECT_EQ(proto->GetTypeName(), "");
  EXPECT_EQ(proto->Error(), "Generating ZID's preparation config from given file failed. (error=0x602e)");
  // Lookup needs the "*errcode." prefix; the bare type name finds nothing.
  EXPECT_NE(EncodingTypes().Find("*errcode.EOFError"), nullptr);
  EXPECT_EQ(EncodingTypes().Find("EOFError"), nullptr);

  const auto& val = TrevaneFilesServerToUIValErrMap();
  ASSERT_EQ(val.size(), 2u);
  EXPECT_EQ(val.at("The target share path that you want to add with targetExtId as"),
            "Found this sharemapping to be subset or superset of other share mapping in current plan");
  EXPECT_EQ(val.at("The target share path of an already existing plan"),
            "Found this sharemapping to be part of other existing plan on trevane files server");
}

}  // namespace
}  // namespace errcode
