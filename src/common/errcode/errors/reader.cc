// The Reader section of the catalogue as constant tables.
#include "common/errcode/errors/sections.h"

namespace errcode::sections {
namespace {

constexpr TypeRow kRows[] = {
#include "common/errcode/errors/reader.def"
};
static_assert(IsSection(kRows, ReaderFacility, 0x1000));

}  // namespace

constinit const std::array<ConcreteType, std::size(kRows)> kReader = TypesOf(kRows);

}  // namespace errcode::sections
