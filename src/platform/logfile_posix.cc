// The POSIX half of the logger's files and system log.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/env.h"
#include "platform/logfile.h"

namespace platform {
namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

class PosixFile final : public LogFile {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }

  // write may return a short count, so the loop resumes from *written until all is out. EINTR
  // retries. On error, *written still holds the bytes that got out before the failing call.
  util::Error Write(std::string_view data, std::size_t* written) override {
    *written = 0;
    while (*written < data.size()) {
      ssize_t n = ::write(fd_, data.data() + *written, data.size() - *written);
      if (n < 0) {
        if (errno == EINTR) continue;
        return "write " + path_ + ": " + ErrnoText(errno);
      }
      *written += static_cast<std::size_t>(n);
    }
    return std::nullopt;
  }

  void Sync() override { ::fsync(fd_); }

 private:
  int fd_;
  std::string path_;
};

// BSD-style local datagrams: "<PRI>Mmm dd hh:mm:ss TAG[PID]: TEXT".
class unixSysLogger final : public sysLogger {
 public:
  unixSysLogger(std::string tag, int pid, std::vector<std::string> paths)
      : tag_(std::move(tag)), pid_(pid), paths_(std::move(paths)) {}
  ~unixSysLogger() override { Close(); }

  // The last attempt's failure, or nothing once connected.
  util::Error Connect() {
    // Drops any earlier descriptor, so the retry in log() starts from a clean state.
    Close();
    util::Error error;
    for (const auto& path : paths_) {
      // For each path a datagram socket is tried before a stream one. stream_ records which one
      // connected, because Send treats a partial send differently for each.
      for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
        struct sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        // sun_path must also hold the terminating NUL. break skips both socket types and moves on
        // to the next path.
        if (path.size() >= sizeof addr.sun_path) {
          error = "syslog: connect " + path + ": " + ErrnoText(ENAMETOOLONG);
          break;
        }
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
        if (fd < 0) {
          error = "syslog: socket: " + ErrnoText(errno);
          continue;
        }
        if (::connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) == 0) {
          fd_ = fd;
          stream_ = type == SOCK_STREAM;
          return std::nullopt;
        }
        error = "syslog: connect " + path + ": " + ErrnoText(errno);
        ::close(fd);
      }
    }
    return error;
  }

  void log(int syslog_severity, std::string_view text) override {
    std::string message = Frame(syslog_severity, text);
    // Frame is built once, so the retry sends the same timestamp.
    if (Send(message)) return;
    // One more try over a fresh connection (the daemon may have restarted).
    if (!Connect()) Send(message);
  }

 private:
  static constexpr int kPriority = 7;  // facility 0, severity 7

  std::string Frame(int syslog_severity, std::string_view text) const {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    Env& env = CurrentEnv();
    std::tm tm = env.LocalTime(env.Now());
    char stamp[32];
    // tm_mon % 12 keeps the index inside kMonths. %2d pads the day with a space, as in "Mar  5
    // 09:04:07".
    std::snprintf(stamp, sizeof stamp, "%s %2d %02d:%02d:%02d", kMonths[tm.tm_mon % 12], tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    // Only the low three bits of the severity count. Severity 3 gives (7 & ~7) | 3 = 3, so "<3>";
    // severity 11 also gives 3.
    int priority = (kPriority & ~7) | (syslog_severity & 7);
    std::string out = "<";
    out += std::to_string(priority);
    out += '>';
    out += stamp;
    out += ' ';
    out += tag_;
    out += '[';
    out += std::to_string(pid_);
    out += "]: ";
    out += text;
    return out;
  }

  bool Send(const std::string& message) {
    if (fd_ < 0) return false;
    std::size_t done = 0;
    while (done < message.size()) {
      // MSG_NOSIGNAL makes a closed peer return EPIPE here instead of raising SIGPIPE in the
      // logger's process.
      ssize_t n = ::send(fd_, message.data() + done, message.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      // A datagram goes out whole or not at all, so any count short of the full message is a
      // failure rather than a point to resume from.
      if (!stream_) return static_cast<std::size_t>(n) == message.size();
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string tag_;
  int pid_;
  std::vector<std::string> paths_;
  // -1 means not connected; Send then fails at once, and log() falls back to Connect.
  int fd_ = -1;
  bool stream_ = false;
};

}  // namespace

// O_NOFOLLOW makes the open fail when the last component is a symbolic link. O_CREAT without
// O_TRUNC leaves emptying until the type check has passed.
util::Result<std::unique_ptr<LogFile>> CreateLogFile(const std::string& path) {
  // O_NONBLOCK keeps a planted FIFO from stalling the open; it has no effect
  // on the regular file we go on to use.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    return {nullptr, "open " + path + ": " + ErrnoText(errno)};
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // errno is saved before close, which may overwrite it.
    int err = errno;
    ::close(fd);
    return {nullptr, "open " + path + ": " + ErrnoText(err)};
  }
  // The check runs on the opened descriptor rather than the name, so what is checked is what gets
  // written. A directory, FIFO or device is closed untouched.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return {nullptr, "open " + path + ": not a regular file"};
  }
  // Emptying comes only after the check, so a non-regular file is never truncated.
  if (::ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    return {nullptr, "open " + path + ": " + ErrnoText(err)};
  }
  return {std::make_unique<PosixFile>(fd, path), std::nullopt};
}

void ReplaceSymlink(const std::string& link_path, const std::string& target) {
  ::unlink(link_path.c_str());
  if (::symlink(target.c_str(), link_path.c_str()) != 0) {
    // Ignored: the link is a convenience, the file itself is written.
  }
}

util::Result<std::unique_ptr<sysLogger>> NewSysLogger(const std::string& tag, int pid,
                                                      const std::string& socket_path) {
  std::vector<std::string> paths;
  // The usual socket locations, tried in this order by Connect.
  if (socket_path.empty())
    paths = {"/dev/log", "/var/run/syslog", "/var/run/log"};
  else
    paths = {socket_path};
  auto logger = std::make_unique<unixSysLogger>(tag, pid, std::move(paths));
  // When no path connects, the caller gets the last attempt's error and no logger.
  if (util::Error err = logger->Connect()) return {nullptr, std::move(err)};
  return {std::move(logger), std::nullopt};
}

}  // namespace platform
