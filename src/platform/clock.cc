#include "platform/clock.h"

#include <sys/types.h>

#include <ctime>
#include <thread>

// Times past January 2038 and files over 2 GiB must work in the 32-bit build too.
#if defined(_WIN32) && !defined(_WIN64)
// 32-bit Windows keeps the 32-bit time_t of its C runtime and thread library
// (see cmake/i686-w64-mingw32.cmake): code there must carry times as
// std::chrono values or __time64_t (_localtime64_s and the like), not time_t.
#else
static_assert(sizeof(std::time_t) == 8, "build with a 64-bit time_t (-D_TIME_BITS=64)");
#endif
#ifndef _WIN32
static_assert(sizeof(off_t) == 8, "build with 64-bit file offsets (-D_FILE_OFFSET_BITS=64)");
#endif

namespace platform {
namespace {

class RealClock final : public Clock {
 public:
  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
  void Sleep(std::chrono::nanoseconds d) override { std::this_thread::sleep_for(d); }
};

Clock* g_clock = nullptr;

}  // namespace

Clock& SystemClock() {
  // Never destroyed: the logger's flush thread may still use it at exit.
  static auto* clock = new RealClock;
  return *clock;
}

Clock& CurrentClock() { return g_clock ? *g_clock : SystemClock(); }

void SetClock(Clock* clock) { g_clock = clock; }

}  // namespace platform
