// The REST API's enumeration types: texts restricted, on validation, to the
// values of their list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "mgmtserver/models/enum_lists.h"
#include "mgmtserver/models/validation.h"

namespace models {

// A text enumeration over the value list *List. The type carries any text, so
// a file naming an unknown value still reads; only Validate restricts it.
template <const EnumList* List>
struct TextEnum {
  std::string Value;

  TextEnum() = default;
  explicit TextEnum(std::string value) : Value(std::move(value)) {}

  bool operator==(const TextEnum&) const = default;

  // A separately owned copy, the form optional fields hold.
  std::optional<TextEnum> Pointer() const { return *this; }

  // Compares with the list as it is at the call (complete after start-up).
  ValidationResult Validate(const Formats&) const { return EnumCheck("", "body", Value, *List); }
  ValidationResult ContextValidate(const Context&, const Formats&) const { return std::nullopt; }
};

using NicConfigMode = TextEnum<&nicConfigModeEnum>;
using PlanLevelNicConfigMode = TextEnum<&planLevelNicConfigModeEnum>;
using VMCustomizeType = TextEnum<&vmCustomizeTypeEnum>;
using IterationType = TextEnum<&iterationTypeEnum>;
using MigrationPlanState = TextEnum<&migrationPlanStateEnum>;
using NodeConversionState = TextEnum<&nodeConversionStateEnum>;
using StageConversionState = TextEnum<&stageConversionStateEnum>;
using VMConversionState = TextEnum<&vmConversionStateEnum>;
using VMState = TextEnum<&vmStateEnum>;
using TaskStatus = TextEnum<&taskStatusEnum>;
using ShowVMS = TextEnum<&showVmSEnum>;
using SortColumn = TextEnum<&sortColumnEnum>;

}  // namespace models
