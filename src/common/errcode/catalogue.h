// The error catalogue: one C++ type per row of errors/catalogue.def, each
// with its code constant. The rows are data; one implementation of the four
// operations of their own (CatalogueError) serves them all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>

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

// What every catalogue type is: the embedded record plus the behaviour its
// row gives it.
class CatalogueError : public ErrorCode, public ErrorCodeImpl {
 public:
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

 protected:
  // A record with every field at zero (empty texts, code 0, facility 0).
  explicit CatalogueError(const TypeRow& row) : row_(&row) {}
  // A complete record: the type's fixed part, "<file>:<line>" of `where` as
  // Location, and each own value also in KVMap under its field's name.
  CatalogueError(const TypeRow& row, std::span<std::string> values, const std::source_location& where);

 private:
  const TypeRow* row_;
  std::array<std::string, kMaxOwnFields> own_;
};

#define ERRCODE_RETRY_UNLESS_DENIED ::errcode::RetryRule::kUnlessDenied
#define ERRCODE_RETRY_NEVER ::errcode::RetryRule::kNever
#define ERRCODE_FORM_TEMPLATE ::errcode::UIForm::kTemplate
#define ERRCODE_FORM_MESSAGE ::errcode::UIForm::kMessage
#define ERRCODE_FORM_FIXED ::errcode::UIForm::kFixed
#define ERRCODE_FORM_BILINGUAL ::errcode::UIForm::kBilingual
#define FIELDS(...) ::errcode::FieldNames{__VA_ARGS__}

// Per row: the code constant k<Name> and the type <Name>Error. Name_ is only
// ever pasted or stringised, so a row name that is also a macro (EOF) stays
// as written.
#define ERRCODE_TYPE(Fac_, Code_, Name_, Http_, Retry_, Form_, Fields_, Message_, EnUS_, DeDE_)       \
  inline constexpr std::uint64_t k##Name_ = Code_;                                                   \
  struct Name_##Error final : CatalogueError {                                                       \
    static constexpr TypeRow kRow{                                                                   \
        Fac_##Facility, Code_, #Name_ "Error", "k" #Name_, Http_, ERRCODE_RETRY_##Retry_,            \
        ERRCODE_FORM_##Form_, Fields_, Message_, EnUS_, DeDE_};                                      \
    using OwnValues = std::array<std::string, kRow.fields.count>;                                    \
    Name_##Error() : CatalogueError(kRow) {}                                                         \
    explicit Name_##Error(OwnValues values, std::source_location where = std::source_location::current()) \
        : CatalogueError(kRow, values, where) {}                                                     \
  };
#include "common/errcode/errors/catalogue.def"
#undef ERRCODE_TYPE

#define ERRCODE_TYPE(...) +1
inline constexpr std::size_t kCatalogueSize = 0
#include "common/errcode/errors/catalogue.def"
    ;
#undef ERRCODE_TYPE

#undef FIELDS
#undef ERRCODE_FORM_BILINGUAL
#undef ERRCODE_FORM_FIXED
#undef ERRCODE_FORM_MESSAGE
#undef ERRCODE_FORM_TEMPLATE
#undef ERRCODE_RETRY_NEVER
#undef ERRCODE_RETRY_UNLESS_DENIED

template <class T>
std::shared_ptr<ErrorCode> MakeZeroRecord() {
  return std::make_shared<T>();
}

// The run-time identity of catalogue type T, as Register takes it.
template <class T>
inline constexpr ConcreteType kConcreteTypeOf{T::kRow.type_name, &T::kRow, &typeid(T), &MakeZeroRecord<T>};

// Every catalogue type, in registration order.
std::span<const ConcreteType* const> CatalogueTypes();

// The prep-config reader's failure; Location is where the caller stands.
std::unique_ptr<GeneratePrepConfFromFileFailedError> NewGeneratePrepConfFromFileFailedError(
    std::string FilePath, std::source_location where = std::source_location::current());

// Registers every catalogue type under its code: the Common section first,
// then the other sections in Facility order, each in code order. Run by Init.
void registerCatalogueTypes();

}  // namespace errcode
