/*
 * Creates uniquely named scratch directories under the system temporary directory, and removes one
 * with its contents when its TempDir goes.
 */
#include "platform/testing.h"

#include <filesystem>
#include <random>

namespace platform::fixtures {

std::string MakeTempDir(std::string_view prefix) {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return "";
  // A name nobody holds yet: create_directory reports an existing one.
  std::random_device random;
  // Tries up to 100 random names; each failure moves on to the next, and if all fail the result is
  // an empty path.
  for (int i = 0; i < 100; ++i) {
    const std::filesystem::path dir = base / (std::string(prefix) + std::to_string(random()));
    if (std::filesystem::create_directory(dir, ec)) return dir.generic_string();
  }
  return "";
}

TempDir::TempDir(std::string_view prefix) : path_(MakeTempDir(prefix)) {}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // Owner rights go back onto the directory itself first; errors land in ec, so the destructor
  // never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

}  // namespace platform::fixtures
