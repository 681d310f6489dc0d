// The TgtAgent section of the catalogue as constant tables.
#include "common/errcode/errors/sections.h"

namespace errcode::sections {
namespace {

constexpr TypeRow kRows[] = {
#include "common/errcode/errors/tgtagent.def"
};
static_assert(IsSection(kRows, TgtAgentFacility, 0x4000));

}  // namespace

constinit const std::array<ConcreteType, std::size(kRows)> kTgtAgent = TypesOf(kRows);

}  // namespace errcode::sections
