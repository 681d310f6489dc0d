// Start-up cost of one `sablefix -version` run. Point SABLEFIX_BENCH_BIN at
// the shipped (static, optimised) binary for the figure that matters; the
// default is this build's own binary.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

extern char** environ;

static void BM_SablefixVersion(benchmark::State& state) {
  const char* env = std::getenv("SABLEFIX_BENCH_BIN");
  std::string bin = env ? env : SABLEFIX_BIN;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1 /* O_WRONLY */, 0);
  char* argv[] = {bin.data(), const_cast<char*>("-version"), nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, bin.c_str(), &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start sablefix");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_SablefixVersion)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
