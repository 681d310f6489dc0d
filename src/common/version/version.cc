/*
 * Binds the version constants to build-time macro values. When Init runs, it copies the five
 * component versions into PLiteVersionConfig as strings, whose fields stay empty until then.
 */
#include "common/version/version.h"

#include "common/version/build_values.h"

namespace version {

const char* const DiskReaderVersion = GUESTTOOLS_DISK_READER_VERSION;
const char* const CbtApiVersion = GUESTTOOLS_CBT_API_VERSION;
const char* const CbtDriverWinVersion = GUESTTOOLS_CBT_DRIVER_WIN_VERSION;
const char* const CbtDriverLinVersion = GUESTTOOLS_CBT_DRIVER_LIN_VERSION;
const char* const CbtVerifyVersion = GUESTTOOLS_CBT_VERIFY_VERSION;
const char* const GitVersion = GUESTTOOLS_GIT_VERSION;
const char* const AppDisplayName = GUESTTOOLS_APP_DISPLAY_NAME;

PliteVersionConfig PLiteVersionConfig;

// Each call rebuilds the struct from the same constants, so calling it again gives the same
// values.
void Init() {
  PLiteVersionConfig = PliteVersionConfig{DiskReaderVersion, CbtApiVersion, CbtDriverWinVersion,
                                          CbtDriverLinVersion, CbtVerifyVersion};
}

}  // namespace version
