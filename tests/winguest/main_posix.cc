/*
 * Runs one guest call from a POSIX command line, writing the reply's bytes and returning its
 * status.
 */
#include <cstdio>

#include "winguest/guest.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  winguest::Reply r = winguest::Main(args);
  std::fwrite(r.out.data(), 1, r.out.size(), stdout);
  std::fwrite(r.err.data(), 1, r.err.size(), stderr);
  return r.status;
}
