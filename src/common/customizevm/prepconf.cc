#include "common/customizevm/prepconf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <system_error>

#include "common/errcode/catalogue.h"
#include "marlog/marlog.h"

// Not every platform has both flags; where one is missing it is not needed.
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace customizevm {

namespace {

// "<op> <path>: <cause>", the cause as the system words it, in lower case
// because it continues a sentence.
std::string FileError(const char* op, const std::string& path, int err) {
  std::string cause = std::generic_category().message(err);
  if (!cause.empty()) {
    cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
  }
  return std::string(op) + " " + path + ": " + cause;
}

// The whole file, or the failure's text in *error.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error) {
  // The system would stop the name at the first NUL and open another file.
  if (path.find('\0') != std::string::npos) {
    *error = FileError("open", path, EINVAL);
    return std::nullopt;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_BINARY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = FileError("open", path, errno);
    return std::nullopt;
  }
  std::string content;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      content.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      *error = FileError("read", path, errno);
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return content;
}

}  // namespace

PrepConfResult GetPrepConfFromFile(const std::string& confFilePath) {
  PrepConfResult result;
  std::string readError;
  const std::optional<std::string> bytes = ReadWholeFile(confFilePath, &readError);
  if (!bytes) {
    marlog::Errorln{readError};
    result.ec = errcode::NewGeneratePrepConfFromFileFailedError(confFilePath);
    return result;
  }
  models::Decoded<PrepConfig> decoded = DecodePrepConfig(*bytes);
  result.prepConf = std::move(decoded.value);
  if (decoded.error) {
    marlog::Errorln{decoded.error->message};
    result.ec = errcode::NewGeneratePrepConfFromFileFailedError(confFilePath);
  }
  return result;
}

models::Decoded<PrepConfig> DecodePrepConfig(std::string_view bytes) {
  return models::DecodeJSON<PrepConfig>(bytes);
}

std::string GetCidrIp(std::string_view ip, std::int32_t prefixLength) {
  return std::string(ip) + "/" + std::to_string(prefixLength);
}

void WriteJSON(models::JSONWriter& w, const PrepConfig& r) {
  w.BeginObject();
  w.Key(kPrepConfigKeys[0]);
  models::WriteJSON(w, r.CustomizedNicsInfo);
  w.Key(kPrepConfigKeys[1]);
  w.String(r.Version);
  w.EndObject();
}

bool DecodeMembers(models::JSONDecoder& d, PrepConfig& r) {
  return d.Members(kPrepConfigKeys, [&](std::size_t field) {
    return field == 0 ? d.OptRecord(r.CustomizedNicsInfo) : d.Text(r.Version);
  });
}

}  // namespace customizevm
