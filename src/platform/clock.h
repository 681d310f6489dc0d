// Time and sleeping behind one seam, so tests neither wait nor depend on the wall clock.
#pragma once

#include <chrono>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point Now() = 0;
  virtual void Sleep(std::chrono::nanoseconds d) = 0;
};

Clock& SystemClock();
Clock& CurrentClock();
void SetClock(Clock* clock);  // nullptr restores the system clock

}  // namespace platform
