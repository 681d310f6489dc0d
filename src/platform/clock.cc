#include "platform/clock.h"

#include <thread>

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
