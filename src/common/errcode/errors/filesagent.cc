// The FilesAgent section of the catalogue as constant tables.
#include "common/errcode/errors/sections.h"

namespace errcode::sections {
namespace {

constexpr TypeRow kRows[] = {
#include "common/errcode/errors/filesagent.def"
};
static_assert(IsSection(kRows, FilesAgentFacility, 0xA000));

}  // namespace

constinit const std::array<ConcreteType, std::size(kRows)> kFilesAgent = TypesOf(kRows);

}  // namespace errcode::sections
