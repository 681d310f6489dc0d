// Bytes that no input can aim at: keys for hashes that a file must not be
// able to make collide.
#pragma once

#include <cstddef>

namespace platform {

// Fills out with size bytes from the system's random source, without
// blocking: at a guest's first boot the kernel's pool may not be ready yet.
// How many came (the rest of out is left as it was); 0 where the source
// gives none.
std::size_t SystemRandomBytes(void* out, std::size_t size);

// Fills out with size bytes that differ from draw to draw and from process
// to process and that no one outside the process can foresee: the system's
// random source mixed with the clocks, the process id and addresses, so
// that a draw is still hard to foresee when the source gives nothing.
// Never blocks.
void UnpredictableBytes(void* out, std::size_t size);

}  // namespace platform
