// The NwAgent section of the catalogue as constant tables.
#include "common/errcode/errors/sections.h"

namespace errcode::sections {
namespace {

constexpr TypeRow kRows[] = {
#include "common/errcode/errors/nwagent.def"
};
static_assert(IsSection(kRows, NwAgentFacility, 0xB000));

}  // namespace

constinit const std::array<ConcreteType, std::size(kRows)> kNwAgent = TypesOf(kRows);

}  // namespace errcode::sections
