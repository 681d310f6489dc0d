// The POSIX half of the process runner: fork and exec, with the program
// found on PATH here rather than by the C library. An exec failure comes
// back through a close-on-exec pipe, so a start failure is reported as one
// even where the C library's spawn cannot tell (some emulators report it as
// exit status 127).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/sysinfo.h"
#include "util/process_text.h"

namespace platform {
namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

// The first candidate that is a regular file we may execute; otherwise the
// reason the last exec of the C library would give: EACCES if some
// candidate exists but may not be executed, ENOENT if none exists.
int FindProgram(const std::string& name, const std::string& path_list, std::string& found) {
  int err = ENOENT;
  for (const auto& candidate : util::ProgramCandidates(name, path_list, ':', "/", {})) {
    struct stat st;
    if (::stat(candidate.c_str(), &st) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) err = errno;
      continue;
    }
    if (S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      found = candidate;
      return 0;
    }
    err = EACCES;
  }
  return err;
}

std::optional<std::string> PathOf(const ProcessOptions& options) {
  if (options.env) {
    for (const auto& e : *options.env)
      if (e.rfind("PATH=", 0) == 0) return e.substr(5);
    return std::nullopt;
  }
  return Getenv("PATH");
}

struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

bool MakePipe(Fd& r, Fd& w) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  r.fd = fds[0];
  w.fd = fds[1];
  return true;
}

// In the child after fork: only async-signal-safe calls from here on.
[[noreturn]] void ExecChild(int in_fd, int out_fd, int err_fd, const char* dir, const char* path,
                            char* const* argv, char* const* envp, int report_fd) {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // What our programs ignore for themselves, a child meets as usual.
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGXFSZ, SIG_DFL);
  auto fail = [&](int err) {
    ssize_t ignored = ::write(report_fd, &err, sizeof err);
    (void)ignored;
    ::_exit(127);
  };
  // dup2 onto the same number keeps close-on-exec; clear it by hand then.
  auto place = [&](int from, int to) {
    if (from == to) {
      if (::fcntl(to, F_SETFD, 0) != 0) fail(errno);
    } else if (::dup2(from, to) < 0) {
      fail(errno);
    }
  };
  place(in_fd, 0);
  place(out_fd, 1);
  if (err_fd >= 0) place(err_fd, 2);
  if (dir && ::chdir(dir) != 0) fail(errno);
  ::execve(path, argv, envp);
  fail(errno);
  ::_exit(127);
}

// Writes what is left of input to fd without raising SIGPIPE when the child
// has closed its end. Returns false when the pipe is done with.
bool FeedInput(int fd, std::string_view& input) {
  sigset_t pipe_set, old_set, pending;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigpending(&pending);
  bool was_pending = sigismember(&pending, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
  ssize_t n = ::write(fd, input.data(), input.size());
  int err = errno;
  if (n < 0 && err == EPIPE && !was_pending) {
    struct timespec zero {};
    while (::sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  if (n < 0) return err == EINTR || err == EAGAIN;
  input.remove_prefix(static_cast<std::size_t>(n));
  return !input.empty();
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  ProcessResult result;
  auto not_started = [&](const std::string& program, int err) {
    result.err = util::Error(util::StartFailureText(program, ErrnoText(err)), util::ErrorKind::kNotStarted);
    return result;
  };
  if (argv.empty()) {
    result.err = util::Error("exec: no command", util::ErrorKind::kNotStarted);
    return result;
  }
  std::string program;
  if (argv[0].find('/') != std::string::npos) {
    program = argv[0];
  } else if (int err = FindProgram(argv[0], PathOf(options).value_or(""), program)) {
    return not_started(argv[0], err);
  }

  // Everything the child needs is built before fork.
  std::vector<char*> cargv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  std::vector<std::string> env_store = options.env ? *options.env : Environ();
  std::vector<char*> cenv;
  for (const auto& e : env_store) cenv.push_back(const_cast<char*>(e.c_str()));
  cenv.push_back(nullptr);

  Fd in_r, in_w, out_r, out_w, err_r, err_w, report_r, report_w;
  if (options.stdin_text) {
    if (!MakePipe(in_r, in_w)) return not_started(argv[0], errno);
  } else if ((in_r.fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) < 0) {
    return not_started(argv[0], errno);
  }
  if (!MakePipe(out_r, out_w) || !MakePipe(report_r, report_w)) return not_started(argv[0], errno);
  if (options.capture == Capture::kSeparate && !MakePipe(err_r, err_w)) return not_started(argv[0], errno);
  int child_err = options.capture == Capture::kCombined   ? out_w.fd
                  : options.capture == Capture::kSeparate ? err_w.fd
                                                          : -1;
  const char* dir = options.dir.empty() ? nullptr : options.dir.c_str();

  pid_t pid = ::fork();
  if (pid < 0) return not_started(argv[0], errno);
  if (pid == 0) ExecChild(in_r.fd, out_w.fd, child_err, dir, program.c_str(), cargv.data(), cenv.data(), report_w.fd);

  in_r.Close();
  out_w.Close();
  err_w.Close();
  report_w.Close();
  if (in_w.fd >= 0) ::fcntl(in_w.fd, F_SETFL, O_NONBLOCK);

  // Drain both outputs and feed the input together, so a child blocked on
  // one pipe never waits for us blocked on another.
  std::string_view input = options.stdin_text ? std::string_view(*options.stdin_text) : std::string_view();
  if (in_w.fd >= 0 && input.empty()) in_w.Close();
  int report = 0;
  std::size_t report_got = 0;
  char buf[65536];
  while (out_r.fd >= 0 || err_r.fd >= 0 || report_r.fd >= 0 || in_w.fd >= 0) {
    struct pollfd fds[4];
    Fd* owners[4];
    nfds_t n = 0;
    for (Fd* f : {&out_r, &err_r, &report_r}) {
      if (f->fd < 0) continue;
      fds[n] = {f->fd, POLLIN, 0};
      owners[n++] = f;
    }
    if (in_w.fd >= 0) {
      fds[n] = {in_w.fd, POLLOUT, 0};
      owners[n++] = &in_w;
    }
    if (::poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;  // cannot happen with valid descriptors; the wait below still reaps
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      Fd* f = owners[i];
      if (f == &in_w) {
        if (!FeedInput(in_w.fd, input)) in_w.Close();
        continue;
      }
      ssize_t got;
      if (f == &report_r) {
        got = ::read(f->fd, reinterpret_cast<char*>(&report) + report_got, sizeof report - report_got);
        if (got > 0) report_got += static_cast<std::size_t>(got);
      } else {
        got = ::read(f->fd, buf, sizeof buf);
        if (got > 0) (f == &out_r ? result.output : result.error_output).append(buf, static_cast<std::size_t>(got));
      }
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) f->Close();
    }
  }

  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (report_got == sizeof report) return not_started(argv[0], report);
  if (waited < 0) {
    result.err = util::Error("wait: " + ErrnoText(errno), util::ErrorKind::kWaitFailed);
  } else if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
    if (result.exit_status != 0) {
      result.err = util::Error(util::ExitStatusText(result.exit_status), util::ErrorKind::kExitNonZero);
    }
  } else if (WIFSIGNALED(status)) {
    result.err = util::Error(std::string("signal: ") + ::strsignal(WTERMSIG(status)), util::ErrorKind::kSignaled);
  } else {
    result.err = util::Error("wait: unexpected status " + std::to_string(status), util::ErrorKind::kWaitFailed);
  }
  return result;
}

}  // namespace platform
