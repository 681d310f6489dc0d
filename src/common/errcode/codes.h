// The code constants of the catalogue: k<Name> holds the code of <Name>Error.
// Only the code column of the rows is read here, so this header stays cheap
// to include.
#pragma once

#include <cstddef>
#include <cstdint>

namespace errcode {

// Name_ is only ever pasted, so a row name that is also a macro (EOF) stays
// as written.
#define ERRCODE_TYPE(Fac_, Code_, Name_, ...) inline constexpr std::uint64_t k##Name_ = Code_;
#include "common/errcode/errors/catalogue.def"
#undef ERRCODE_TYPE

#define ERRCODE_TYPE(...) +1
inline constexpr std::size_t kCatalogueSize = 0
#include "common/errcode/errors/catalogue.def"
    ;
#undef ERRCODE_TYPE

}  // namespace errcode
