#include "common/utils/utils.h"

#include <cstdlib>

#include "common/utils/build_key.h"
#include "common/utils/read_file.h"

namespace utils {

std::string cryptKeySeedFile;
std::string DefaultEncryptionKey = GUESTTOOLS_DEFAULT_ENCRYPTION_KEY;
std::string NilUUIDString;

std::optional<std::string> readKey(const std::string& path) { return ReadWholeFile(path); }

void Init() {
  const char* appRoot = std::getenv("APP_ROOT");
  cryptKeySeedFile = std::string(appRoot != nullptr ? appRoot : "") + "/key/.orvellekey";
  NilUUIDString = "00000000-0000-0000-0000-000000000000";

  if (auto key = readKey(cryptKeySeedFile)) DefaultEncryptionKey = std::move(*key);
}

}  // namespace utils
