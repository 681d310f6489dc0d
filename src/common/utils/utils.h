// Start-up values offered to the appliance's services: the key-seed path,
// the encryption key and the nil UUID text.
#pragma once

#include <optional>
#include <string>

namespace utils {

// "$APP_ROOT/key/.orvellekey"; /key/.orvellekey when APP_ROOT is unset.
extern std::string cryptKeySeedFile;

// The encryption key: the build's default until start-up reads the key-seed
// file. A secret: never log or print it.
extern std::string DefaultEncryptionKey;

// The all-zero UUID: 8-4-4-4-12 zeros.
extern std::string NilUUIDString;

// The key-seed file's whole content, line ends included; none when it cannot
// be read. The file is read directly rather than through a child program, so
// nothing found on PATH runs with the caller's rights.
std::optional<std::string> readKey(const std::string& cryptKeySeedFile);

// Start-up: the key-seed path from APP_ROOT and the nil UUID text, then the
// key from that file, which replaces the default only when the read works.
// A failure leaves the default without a word.
void Init();

}  // namespace utils
