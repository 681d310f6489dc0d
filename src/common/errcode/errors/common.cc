// The Common section of the catalogue as constant tables. Its one row with a
// C++ type of its own, the prep-config reader's failure, is made as that type.
#include <memory>

#include "common/errcode/errors/sections.h"

namespace errcode::sections {
namespace {

constexpr TypeRow kRows[] = {
#include "common/errcode/errors/common.def"
};
static_assert(IsSection(kRows, CommonFacility, 0x6000));

std::shared_ptr<ErrorCode> MakeZeroGeneratePrepConfFromFileFailed() {
  return std::make_shared<GeneratePrepConfFromFileFailedError>();
}

}  // namespace

constinit const std::array<ConcreteType, std::size(kRows)> kCommon = [] {
  auto types = TypesOf(kRows);
  ConcreteType& prep = types[kGeneratePrepConfFromFileFailed - 0x6000];
  prep.id = &typeid(GeneratePrepConfFromFileFailedError);
  prep.make_zero = &MakeZeroGeneratePrepConfFromFileFailed;
  return types;
}();

}  // namespace errcode::sections
