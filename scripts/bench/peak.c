/* Runs a command and prints its peak resident memory in KiB. A child's
   peak starts at its parent's size at the fork, so the parent must be
   smaller than anything measured: this program, not the script. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) != pid) return 2;
  printf("%ld\n", ru.ru_maxrss);
  return 0;
}
