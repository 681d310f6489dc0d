#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/process.h"

extern char** environ;

namespace platform {
namespace {

// Reads the child's output, then reaps it.
class PosixRunner final : public ProcessRunner {
 public:
  ProcessResult Run(const std::vector<std::string>& argv, Capture capture) override {
    ProcessResult result;
    if (argv.empty()) {
      result.error = "exec: no command";
      return result;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      result.error = std::string("pipe: ") + std::strerror(errno);
      return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (capture == Capture::kCombined) posix_spawn_file_actions_adddup2(&actions, fds[1], 2);

    std::vector<char*> cargv;
    cargv.reserve(argv.size() + 1);
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      result.error = "exec: \"" + argv[0] + "\": " + std::strerror(rc);
      return result;
    }
    char buf[4096];
    for (;;) {
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0) {
        result.output.append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
      result.exit_status = WEXITSTATUS(status);
      if (result.exit_status != 0) result.error = "exit status " + std::to_string(result.exit_status);
    } else if (WIFSIGNALED(status)) {
      result.exit_status = -1;
      result.error = std::string("signal: ") + strsignal(WTERMSIG(status));
    }
    return result;
  }
};

}  // namespace

ProcessRunner& SystemProcessRunner() {
  static auto* runner = new PosixRunner;
  return *runner;
}

}  // namespace platform
