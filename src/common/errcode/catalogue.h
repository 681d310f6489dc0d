// The error catalogue: 548 rows of constant data (errors/*.def, laid out at
// compile time by the section files errors/*.cc), served by one generic
// implementation, CatalogueError. Only the type that code here constructs,
// GeneratePrepConfFromFileFailedError, is a C++ type of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "common/errcode/codes.h"
#include "common/errcode/errcode.h"

namespace errcode {

enum class RetryRule {
  kUnlessDenied,  // retryable unless the Error text holds "AccessDeniedException"
  kNever,
};

enum class UIForm {
  kTemplate,   // "en_US" gets the English template, other locales the message (logged)
  kMessage,    // as kTemplate, with the message as the English template
  kFixed,      // the message for every locale, nothing logged
  kBilingual,  // "de_DE" the German template, "en_US" the English one, else as kTemplate
};

inline constexpr std::size_t kMaxOwnFields = 4;

// A type's own field names, in declaration order.
struct FieldNames {
  std::array<std::string_view, kMaxOwnFields> names{};
  std::size_t count = 0;

  constexpr FieldNames() = default;
  template <class... Names>
    requires(sizeof...(Names) >= 1 && sizeof...(Names) <= kMaxOwnFields)
  constexpr FieldNames(Names... n) : names{std::string_view(n)...}, count(sizeof...(Names)) {}

  constexpr std::span<const std::string_view> view() const { return {names.data(), count}; }
};

// One row of the catalogue.
struct TypeRow {
  errcode::Facility facility;
  std::uint64_t code;
  std::string_view type_name;      // "GeneratePrepConfFromFileFailedError"
  std::string_view constant_name;  // "kGeneratePrepConfFromFileFailed"
  int http_status;
  RetryRule retry;
  UIForm form;
  FieldNames fields;
  std::string_view message;
  std::string_view en_us;  // English template of kTemplate and kBilingual
  std::string_view de_de;  // German template of kBilingual
};

// A record of any catalogue type: the embedded record plus the behaviour its
// row gives it.
class CatalogueError : public ErrorCode, public ErrorCodeImpl {
 public:
  // A record with every field at zero (empty texts, code 0, facility 0).
  explicit CatalogueError(const TypeRow& row) : row_(&row) {}
  // A complete record: the type's fixed part, "<file>:<line>" of `where` as
  // Location, and each own value (moved out of `values`, in field order) also
  // in KVMap under its field's name.
  CatalogueError(const TypeRow& row, std::span<std::string> values, const std::source_location& where);

  std::string Error() const override;
  std::uint64_t GetCode() const override { return ErrorCodeImpl::GetCode(); }
  errcode::Facility GetFacility() const override { return ErrorCodeImpl::GetFacility(); }
  int GetHTTPStatusCode() const override;
  std::string GetLocation() const override { return ErrorCodeImpl::GetLocation(); }
  std::string GetTypeName() const override { return ErrorCodeImpl::GetTypeName(); }
  std::string GetUIErrorMessage(std::string_view userLocale) const override;
  bool IsRetryable() const override;

  const TypeRow& Row() const { return *row_; }

  // The own fields, in declaration order.
  std::span<const std::string> OwnValues() const { return {own_.data(), row_->fields.count}; }
  // The own field of that name, or null when the type has none.
  const std::string* Field(std::string_view name) const;

 private:
  const TypeRow* row_;
  std::array<std::string, kMaxOwnFields> own_;
};

// The prep-config reader's failure, the one error these programs raise.
class GeneratePrepConfFromFileFailedError final : public CatalogueError {
 public:
  using OwnValues = std::array<std::string, 1>;  // FilePath

  GeneratePrepConfFromFileFailedError();
  explicit GeneratePrepConfFromFileFailedError(OwnValues values,
                                               std::source_location where = std::source_location::current());
};

// Every catalogue type, in registration order.
std::span<const ConcreteType* const> CatalogueTypes();

// The catalogue type of that code, or null.
const ConcreteType* CatalogueTypeByCode(std::uint64_t code);

// The catalogue type of that name ("TimeoutError"), or null.
const ConcreteType* CatalogueTypeByName(std::string_view type_name);

// A new record of `type` with every field at zero.
std::shared_ptr<ErrorCode> MakeZeroRecord(const ConcreteType& type);

// The prep-config reader's failure; Location is where the caller stands.
std::unique_ptr<GeneratePrepConfFromFileFailedError> NewGeneratePrepConfFromFileFailedError(
    std::string FilePath, std::source_location where = std::source_location::current());

// Registers every catalogue type under its code: the Common section first,
// then the other sections in Facility order, each in code order. The
// catalogue is registered as a whole, from its constant tables; a second
// call does nothing. Run by Init; a refusal is returned as Register's are.
util::Error registerCatalogueTypes();

}  // namespace errcode
