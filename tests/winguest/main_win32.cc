// Windows hands the arguments over as UTF-16; the guest works in UTF-8 and
// writes its bytes unchanged (binary mode, so "\r\n" stays as it is).
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "util/utf16.h"
#include "winguest/guest.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(util::Narrow(argv[i]));
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  winguest::Reply r = winguest::Main(args);
  std::fwrite(r.out.data(), 1, r.out.size(), stdout);
  std::fwrite(r.err.data(), 1, r.err.size(), stderr);
  return r.status;
}
