/*
 * Builds the uploaded-files JSON path and the agent archive path under the build's upload folder
 * when Init runs.
 */
#include "common/updater/updater.h"

namespace updater {

const std::string UploadPath = GUESTTOOLS_UPLOAD_PATH;
std::string UploadedFilesJsonPath;
std::string AgentTarPath;

void Init() {
  UploadedFilesJsonPath = UploadPath + "/uploadedFiles.json";
  AgentTarPath = UploadPath + "/agent/agent.tar.gz";
}

}  // namespace updater
