// The POSIX half of the programs' start-up.
#include <signal.h>

#include "platform/startup.h"

namespace platform {

void InitProcess() {
  // By default SIGXFSZ kills the writer before it can say what failed;
  // ignored, the write returns EFBIG and is reported like a full disk.
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
