// The POSIX half of the random source: the kernel's, asked not to block.
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "platform/random.h"

#ifndef GRND_INSECURE
#define GRND_INSECURE 0x0004
#endif

namespace platform {
namespace {

// /dev/urandom, for kernels without getrandom (or without its non-blocking
// forms): it never blocks there.
std::size_t FromDevice(unsigned char* out, std::size_t size) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return 0;
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got;
}

}  // namespace

std::size_t SystemRandomBytes(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t got = 0;
  // Before the pool is ready GRND_NONBLOCK fails with EAGAIN; GRND_INSECURE
  // (Linux 5.6) then gives bytes anyway; older kernels refuse it (EINVAL)
  // or getrandom itself (ENOSYS), and their /dev/urandom does not block.
  unsigned flags = GRND_NONBLOCK;
  while (got < size) {
    const ssize_t n = ::getrandom(bytes + got, size - got, flags);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN && flags == GRND_NONBLOCK) {
      flags = GRND_INSECURE;
      continue;
    }
    if (n < 0 && (errno == ENOSYS || errno == EINVAL)) return got + FromDevice(bytes + got, size - got);
    break;
  }
  return got;
}

}  // namespace platform
