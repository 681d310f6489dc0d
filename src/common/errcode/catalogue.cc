/*
 * Builds catalogue-backed error records and looks up their types. Each CatalogueError points at a
 * static TypeRow that supplies its name, code, facility, texts, retry rule and HTTP status, and it
 * copies the creator's field values into both KVMap and its own storage. Types are grouped into
 * sections by base code. Compile-time tables list every type in registration order and index the
 * sections by the code's upper bits, so lookup by code is two array indexings. Lookup by name uses
 * a vector sorted on first use.
 */
#include "common/errcode/catalogue.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/errcode/errors/sections.h"
#include "marlog/marlog.h"

namespace errcode {

// Values are matched to the row's field names by position. Values beyond the row's count are
// dropped, and a shorter list leaves the remaining names out of KVMap. KVMap copies each value
// before it is moved into own_, so both hold it. Location is written last, so it overrides a field
// of that name.
CatalogueError::CatalogueError(const TypeRow& row, std::span<std::string> values,
                               const std::source_location& where)
    : row_(&row) {
  TypeName = std::string(row.type_name);
  Code = row.code;
  Location = std::string(where.file_name()) + ":" + std::to_string(where.line());
  Facility = row.facility;
  for (std::size_t i = 0; i < values.size() && i < row.fields.count; ++i) {
    KVMap.insert_or_assign(std::string(row.fields.names[i]), values[i]);
    own_[i] = std::move(values[i]);
  }
  KVMap.insert_or_assign("Location", Location);
}

// The texts print the type's own code, not the Code field, so that even a
// zero record names the right code.
std::string CatalogueError::Error() const { return formatErrorMessage(row_->message, row_->code); }

// A kNever row is never retryable; any other row is retryable unless its formatted text contains
// AccessDeniedException.
bool CatalogueError::IsRetryable() const {
  if (row_->retry == RetryRule::kNever) return false;
  return Error().find("AccessDeniedException") == std::string::npos;
}

int CatalogueError::GetHTTPStatusCode() const { return row_->http_status; }

// kFixed rows always use the main message, and bilingual rows use the German text for de_DE. For
// en_US, kMessage rows use the main message and the others use en_us. Every other case, de_DE on a
// row that is not bilingual included, logs an error and falls back to the main message.
std::string CatalogueError::GetUIErrorMessage(std::string_view userLocale) const {
  const TypeRow& row = *row_;
  if (row.form == UIForm::kFixed) return formatUIErrorMessage(row.message);
  if (row.form == UIForm::kBilingual && userLocale == "de_DE") return formatUIErrorMessage(row.de_de);
  if (userLocale == "en_US") {
    return formatUIErrorMessage(row.form == UIForm::kMessage ? row.message : row.en_us);
  }
  const std::string locale(userLocale);
  const std::string message(row.message);
  marlog::Errorf("Unknown locale %s, will use default message %s", locale.c_str(), message.c_str());
  return formatUIErrorMessage(row.message);
}

// This is a linear scan of the row's field names. It returns the owned value at the same position,
// or null for an unknown name, and the pointer is valid while this record lives.
const std::string* CatalogueError::Field(std::string_view name) const {
  for (std::size_t i = 0; i < row_->fields.count; ++i) {
    if (row_->fields.names[i] == name) return &own_[i];
  }
  return nullptr;
}

GeneratePrepConfFromFileFailedError::GeneratePrepConfFromFileFailedError()
    : CatalogueError(*CatalogueTypeByCode(kGeneratePrepConfFromFileFailed)->row) {}

GeneratePrepConfFromFileFailedError::GeneratePrepConfFromFileFailedError(OwnValues values, std::source_location where)
    : CatalogueError(*CatalogueTypeByCode(kGeneratePrepConfFromFileFailed)->row, values, where) {}

namespace {

struct Section {
  std::uint64_t base;
  std::span<const ConcreteType> types;
};

// Every section, in registration order.
constexpr std::array<Section, 12> kSections = {{
    {0x6000, sections::kCommon},
    {0xC000, sections::kConversionAgent},
    {0x9000, sections::kEventManager},
    {0xA000, sections::kFilesAgent},
    {0x8000, sections::kHyperV},
    {0xB000, sections::kNwAgent},
    {0x5000, sections::kOrchestrator},
    {0x1000, sections::kReader},
    {0x3000, sections::kSrcAgent},
    {0x4000, sections::kTgtAgent},
    {0x7000, sections::kUpgradeService},
    {0x2000, sections::kWriter},
}};

// A code's section is code >> 12 and its index is the low 12 bits; 0x602e, for example, is section
// 6 (base 0x6000), index 0x2e.
constexpr std::size_t kSectionShift = 12;  // each section holds 0x1000 codes

// Every type, in registration order, laid out at compile time.
constinit const std::array<const ConcreteType*, kCatalogueSize> kCatalogueTypes = [] {
  std::array<const ConcreteType*, kCatalogueSize> all{};
  std::size_t n = 0;
  for (const Section& section : kSections) {
    for (const ConcreteType& type : section.types) all.at(n++) = &type;
  }
  // The table is constant-initialised, so reaching this throw, or at() running past the end, fails
  // compilation rather than start-up.
  if (n != all.size()) throw "the sections do not hold every row";
  return all;
}();

// The sections by the upper bits of their codes.
constinit const std::array<std::span<const ConcreteType>, 16> kSectionsByCode = [] {
  std::array<std::span<const ConcreteType>, 16> by_code{};
  for (const Section& section : kSections) {
    // A shared base fails compilation the same way; the sixteen slots cover the bases 0x0000 to
    // 0xF000.
    if (by_code.at(section.base >> kSectionShift).size() != 0) throw "two sections share a base";
    by_code.at(section.base >> kSectionShift) = section.types;
  }
  return by_code;
}();

// The types sorted by name, made on the first lookup by name. Start-up does
// not need it.
const std::vector<const ConcreteType*>& TypesByName() {
  // A static local is built once, on the first call, with thread-safe initialisation. A duplicate
  // name aborts, since a lookup by name could not choose between the two.
  static const std::vector<const ConcreteType*> sorted = [] {
    std::vector<const ConcreteType*> v(kCatalogueTypes.begin(), kCatalogueTypes.end());
    const auto by_name = [](const ConcreteType* a, const ConcreteType* b) { return a->type_name < b->type_name; };
    std::sort(v.begin(), v.end(), by_name);
    const auto twice = std::adjacent_find(
        v.begin(), v.end(), [](const ConcreteType* a, const ConcreteType* b) { return a->type_name == b->type_name; });
    if (twice != v.end()) {
      const std::string name((*twice)->type_name);
      std::fprintf(stderr, "errcode: the catalogue names %s twice\n", name.c_str());
      std::abort();
    }
    return v;
  }();
  return sorted;
}

}  // namespace

std::span<const ConcreteType* const> CatalogueTypes() { return kCatalogueTypes; }

const ConcreteType* CatalogueTypeByCode(std::uint64_t code) {
  const std::uint64_t section = code >> kSectionShift;
  if (section >= kSectionsByCode.size()) return nullptr;
  const auto types = kSectionsByCode[section];
  const std::uint64_t index = code & ((std::uint64_t{1} << kSectionShift) - 1);
  // A lookup succeeds only where a row's low bits equal its index in the section and its stored
  // code equals the one asked for.
  if (index >= types.size() || types[index].row->code != code) return nullptr;
  return &types[index];
}

const ConcreteType* CatalogueTypeByName(std::string_view type_name) {
  const auto& sorted = TypesByName();
  // The equality check below rejects the next larger name that lower_bound lands on when the name
  // is absent.
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), type_name,
                                   [](const ConcreteType* t, std::string_view name) { return t->type_name < name; });
  return it != sorted.end() && (*it)->type_name == type_name ? *it : nullptr;
}

std::shared_ptr<ErrorCode> MakeZeroRecord(const ConcreteType& type) {
  // A type with its own factory builds its concrete class; any other gets a plain CatalogueError
  // on its row.
  if (type.make_zero != nullptr) return type.make_zero();
  return std::make_shared<CatalogueError>(*type.row);
}

std::unique_ptr<GeneratePrepConfFromFileFailedError> NewGeneratePrepConfFromFileFailedError(
    std::string FilePath, std::source_location where) {
  // The given source location becomes the record's Location, which callers and tests read back to
  // find where it was created.
  return std::make_unique<GeneratePrepConfFromFileFailedError>(
      GeneratePrepConfFromFileFailedError::OwnValues{std::move(FilePath)}, where);
}

}  // namespace errcode
