// The ConversionAgent section of the catalogue as constant tables.
#include "common/errcode/errors/sections.h"

namespace errcode::sections {
namespace {

constexpr TypeRow kRows[] = {
#include "common/errcode/errors/conversionagent.def"
};
static_assert(IsSection(kRows, ConversionAgentFacility, 0xC000));

}  // namespace

constinit const std::array<ConcreteType, std::size(kRows)> kConversionAgent = TypesOf(kRows);

}  // namespace errcode::sections
