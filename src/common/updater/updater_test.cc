/*
 * Checks that Init places both derived paths directly beneath the configured upload folder, which
 * itself stays unchanged.
 */
#include "common/updater/updater.h"

#include <gtest/gtest.h>

namespace {

TEST(Updater, PathsUnderTheUploadFolder) {
  updater::Init();
  EXPECT_EQ(updater::UploadPath, "/opt/pellix-vm/tmp/upload");
  EXPECT_EQ(updater::UploadedFilesJsonPath, "/opt/pellix-vm/tmp/upload/uploadedFiles.json");
  EXPECT_EQ(updater::AgentTarPath, "/opt/pellix-vm/tmp/upload/agent/agent.tar.gz");
}

}  // namespace
