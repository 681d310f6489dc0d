// The UpgradeService section of the catalogue as constant tables.
#include "common/errcode/errors/sections.h"

namespace errcode::sections {
namespace {

constexpr TypeRow kRows[] = {
#include "common/errcode/errors/upgradeservice.def"
};
static_assert(IsSection(kRows, UpgradeServiceFacility, 0x7000));

}  // namespace

constinit const std::array<ConcreteType, std::size(kRows)> kUpgradeService = TypesOf(kRows);

}  // namespace errcode::sections
