// The Orchestrator section of the catalogue as constant tables.
#include "common/errcode/errors/sections.h"

namespace errcode::sections {
namespace {

constexpr TypeRow kRows[] = {
#include "common/errcode/errors/orchestrator.def"
};
static_assert(IsSection(kRows, OrchestratorFacility, 0x5000));

}  // namespace

constinit const std::array<ConcreteType, std::size(kRows)> kOrchestrator = TypesOf(kRows);

}  // namespace errcode::sections
