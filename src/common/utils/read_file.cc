#include "common/utils/read_file.h"

#include <fstream>

namespace utils {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return std::nullopt;
  std::string content;
  char buf[4096];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    content.append(buf, static_cast<std::size_t>(in.gcount()));
  }
  // A read error (a directory, an I/O failure) sets badbit; the end of the
  // file only sets eofbit and failbit.
  if (in.bad()) return std::nullopt;
  return content;
}

}  // namespace utils
