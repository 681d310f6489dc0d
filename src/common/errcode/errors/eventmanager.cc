// The EventManager section of the catalogue as constant tables.
#include "common/errcode/errors/sections.h"

namespace errcode::sections {
namespace {

constexpr TypeRow kRows[] = {
#include "common/errcode/errors/eventmanager.def"
};
static_assert(IsSection(kRows, EventManagerFacility, 0x9000));

}  // namespace

constinit const std::array<ConcreteType, std::size(kRows)> kEventManager = TypesOf(kRows);

}  // namespace errcode::sections
