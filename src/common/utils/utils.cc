#include "common/utils/utils.h"

#include "common/utils/build_key.h"
#include "platform/env.h"

namespace utils {

std::string cryptKeySeedFile;
std::string DefaultEncryptionKey = GUESTTOOLS_DEFAULT_ENCRYPTION_KEY;
std::string NilUUIDString;

std::optional<std::string> readKey(const std::string& path) {
  std::string key;
  if (platform::CurrentEnv().ReadFile(path, key)) return std::nullopt;
  return key;
}

void Init() {
  cryptKeySeedFile = platform::CurrentEnv().Getenv("APP_ROOT").value_or("") + "/key/.orvellekey";
  NilUUIDString = "00000000-0000-0000-0000-000000000000";

  // The failure's text names the path only, but is dropped all the same:
  // a missing key-seed file is the normal case on a guest.
  if (auto key = readKey(cryptKeySeedFile)) DefaultEncryptionKey = std::move(*key);
}

}  // namespace utils
