// The POSIX half of the tests' fixtures.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/testing.h"

namespace platform::fixtures {

bool RedirectStdout(const std::string& path) {
  // Flushing first sends output that is already buffered to the old destination, not to the new
  // file.
  std::fflush(stdout);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = ::dup2(fd, 1) == 1;
  ::close(fd);
  return ok;
}

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; }

void ExitWithFileSizeLimit(const std::function<std::uint64_t()>& limit_of,
                           const std::function<void()>& f) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(90);
  pid_t pid = ::fork();
  if (pid < 0) std::exit(90);
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], 2);
    ::close(fds[1]);
    ::signal(SIGXFSZ, SIG_IGN);
    // By this point the child's stderr goes into the pipe and SIGXFSZ is ignored, before limit_of
    // runs; the same value becomes both the soft and the hard limit.
    rlim_t bytes = static_cast<rlim_t>(limit_of());
    struct rlimit lim = {bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    f();
    ::_exit(0);
  }
  ::close(fds[1]);
  char buf[4096];
  ssize_t n;
  // The parent closed its write end above, so read returns 0 once the child and its descendants
  // close theirs; a failed write to our stderr stops the copying.
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
    if (::write(2, buf, static_cast<size_t>(n)) != n) break;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that exits with 3 makes this process exit with 3; a child killed by a signal gives 91.
  std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : 91);
}

int BindDatagramSocket(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  if (fd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A path longer than sun_path is cut short to fit.
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::optional<std::string> ReceiveDatagram(int fd) {
  char buf[70000];
  ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
  // An empty queue shows as a negative result (EAGAIN), as does any other error; a zero-length
  // datagram gives an empty string, not nullopt.
  if (n < 0) return std::nullopt;
  return std::string(buf, static_cast<std::size_t>(n));
}

void CloseDatagramSocket(int fd) { ::close(fd); }

}  // namespace platform::fixtures
