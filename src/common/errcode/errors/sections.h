// What the section files share: the macros that turn a row of errors/*.def
// into a TypeRow, the step that lays out a section's run-time identities, and
// the sections themselves, one constant table per file. Only the catalogue's
// own sources include this.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "common/errcode/catalogue.h"

namespace errcode::sections {

#define ERRCODE_RETRY_UNLESS_DENIED ::errcode::RetryRule::kUnlessDenied
#define ERRCODE_RETRY_NEVER ::errcode::RetryRule::kNever
#define ERRCODE_FORM_TEMPLATE ::errcode::UIForm::kTemplate
#define ERRCODE_FORM_MESSAGE ::errcode::UIForm::kMessage
#define ERRCODE_FORM_FIXED ::errcode::UIForm::kFixed
#define ERRCODE_FORM_BILINGUAL ::errcode::UIForm::kBilingual
#define FIELDS(...) ::errcode::FieldNames{__VA_ARGS__}

// One row as a TypeRow initialiser. Name_ is only ever stringised, so a row
// name that is also a macro (EOF) stays as written.
#define ERRCODE_TYPE(Fac_, Code_, Name_, Http_, Retry_, Form_, Fields_, Message_, EnUS_, DeDE_)  \
  ::errcode::TypeRow{::errcode::Fac_##Facility, Code_, #Name_ "Error", "k" #Name_, Http_,        \
                     ERRCODE_RETRY_##Retry_, ERRCODE_FORM_##Form_, Fields_, Message_, EnUS_, DeDE_},

// True when the rows are one section: one facility, codes from `base` on
// without gaps.
template <std::size_t N>
consteval bool IsSection(const TypeRow (&rows)[N], errcode::Facility facility, std::uint64_t base) {
  for (std::size_t i = 0; i < N; ++i) {
    if (rows[i].facility != facility || rows[i].code != base + i) return false;
  }
  return N > 0 && N <= 0x1000;
}

// The run-time identity of every row: records of the generic CatalogueError.
template <std::size_t N>
consteval std::array<ConcreteType, N> TypesOf(const TypeRow (&rows)[N]) {
  std::array<ConcreteType, N> types{};
  for (std::size_t i = 0; i < N; ++i) {
    types[i] = ConcreteType{rows[i].type_name, &rows[i], &typeid(CatalogueError), nullptr};
  }
  return types;
}

// The sections, in registration order. A count that does not match the rows
// of its file fails to compile.
extern const std::array<ConcreteType, 54> kCommon;
extern const std::array<ConcreteType, 10> kConversionAgent;
extern const std::array<ConcreteType, 3> kEventManager;
extern const std::array<ConcreteType, 16> kFilesAgent;
extern const std::array<ConcreteType, 20> kHyperV;
extern const std::array<ConcreteType, 41> kNwAgent;
extern const std::array<ConcreteType, 236> kOrchestrator;
extern const std::array<ConcreteType, 23> kReader;
extern const std::array<ConcreteType, 105> kSrcAgent;
extern const std::array<ConcreteType, 27> kTgtAgent;
extern const std::array<ConcreteType, 3> kUpgradeService;
extern const std::array<ConcreteType, 10> kWriter;

}  // namespace errcode::sections
