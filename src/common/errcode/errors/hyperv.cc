// The HyperV section of the catalogue as constant tables.
#include "common/errcode/errors/sections.h"

namespace errcode::sections {
namespace {

constexpr TypeRow kRows[] = {
#include "common/errcode/errors/hyperv.def"
};
static_assert(IsSection(kRows, HyperVFacility, 0x8000));

}  // namespace

constinit const std::array<ConcreteType, std::size(kRows)> kHyperV = TypesOf(kRows);

}  // namespace errcode::sections
