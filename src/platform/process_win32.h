// Pieces of the Windows process runner that its tests drive directly; for
// process_win32.cc and those tests only.
#pragma once

#include <string>

#include "platform/win32.h"
#include "util/error.h"

namespace platform::win32 {

// Reads the pipe h into *out until its end: the read that fails with
// ERROR_BROKEN_PIPE once every writer's handle is closed. A read that
// succeeds with no bytes is a writer's zero-length write, not the end. Any
// other failed read ends it with "read: REASON" (kind kWaitFailed); what
// came before it stays in *out.
util::Error ReadPipeToEnd(HANDLE h, std::string* out);

}  // namespace platform::win32
