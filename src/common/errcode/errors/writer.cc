// The Writer section of the catalogue as constant tables.
#include "common/errcode/errors/sections.h"

namespace errcode::sections {
namespace {

constexpr TypeRow kRows[] = {
#include "common/errcode/errors/writer.def"
};
static_assert(IsSection(kRows, WriterFacility, 0x2000));

}  // namespace

constinit const std::array<ConcreteType, std::size(kRows)> kWriter = TypesOf(kRows);

}  // namespace errcode::sections
