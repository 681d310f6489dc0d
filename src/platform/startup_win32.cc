// The Windows half of the programs' start-up: no file-size limit signal
// here, so nothing to settle.
#include "platform/startup.h"

namespace platform {

void InitProcess() {}

}  // namespace platform
