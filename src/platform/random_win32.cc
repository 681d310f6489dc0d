// The Win32 half of the random source: the system's preferred generator,
// which never blocks.
#include "platform/win32.h"

#include <bcrypt.h>

#include "platform/random.h"

namespace platform {

std::size_t SystemRandomBytes(void* out, std::size_t size) {
  // Asked for in pieces that fit its 32-bit length.
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t got = 0;
  while (got < size) {
    const ULONG piece = static_cast<ULONG>(size - got > 0x10000000 ? 0x10000000 : size - got);
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes + got, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) break;
    got += piece;
  }
  return got;
}

}  // namespace platform
