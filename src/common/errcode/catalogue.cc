#include "common/errcode/catalogue.h"

#include <string>
#include <utility>

#include "marlog/marlog.h"

namespace errcode {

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

bool CatalogueError::IsRetryable() const {
  if (row_->retry == RetryRule::kNever) return false;
  return Error().find("AccessDeniedException") == std::string::npos;
}

int CatalogueError::GetHTTPStatusCode() const { return row_->http_status; }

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

const std::string* CatalogueError::Field(std::string_view name) const {
  for (std::size_t i = 0; i < row_->fields.count; ++i) {
    if (row_->fields.names[i] == name) return &own_[i];
  }
  return nullptr;
}

namespace {

#define ERRCODE_TYPE(Fac_, Code_, Name_, ...) &kConcreteTypeOf<Name_##Error>,
constexpr const ConcreteType* kCatalogueTypes[] = {
#include "common/errcode/errors/catalogue.def"
};
#undef ERRCODE_TYPE

}  // namespace

std::span<const ConcreteType* const> CatalogueTypes() { return kCatalogueTypes; }

std::unique_ptr<GeneratePrepConfFromFileFailedError> NewGeneratePrepConfFromFileFailedError(
    std::string FilePath, std::source_location where) {
  return std::make_unique<GeneratePrepConfFromFileFailedError>(
      GeneratePrepConfFromFileFailedError::OwnValues{std::move(FilePath)}, where);
}

void registerCatalogueTypes() {
#define ERRCODE_TYPE(Fac_, Code_, Name_, ...) Register(k##Name_, kConcreteTypeOf<Name_##Error>);
#include "common/errcode/errors/catalogue.def"
#undef ERRCODE_TYPE
}

}  // namespace errcode
