// Where the appliance's updater takes uploads.
#pragma once

#include <string>

namespace updater {

// A build setting (UPLOAD_PATH).
extern const std::string UploadPath;
// Built from UploadPath at start-up.
extern std::string UploadedFilesJsonPath;
extern std::string AgentTarPath;

void Init();

}  // namespace updater
