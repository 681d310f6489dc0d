// The SrcAgent section of the catalogue as constant tables.
#include "common/errcode/errors/sections.h"

namespace errcode::sections {
namespace {

constexpr TypeRow kRows[] = {
#include "common/errcode/errors/srcagent.def"
};
static_assert(IsSection(kRows, SrcAgentFacility, 0x3000));

}  // namespace

constinit const std::array<ConcreteType, std::size(kRows)> kSrcAgent = TypesOf(kRows);

}  // namespace errcode::sections
