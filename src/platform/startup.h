// What each program settles with the operating system before anything else.
#pragma once

namespace platform {

// Called first thing in every program's main. A write past the process's
// file-size limit then fails as any other failed write ("file too large"),
// through the caller's own error path, instead of ending the process by a
// signal. Child processes started later get the system's default back.
void InitProcess();

}  // namespace platform
