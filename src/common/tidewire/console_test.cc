#include "common/tidewire/console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/env.h"

namespace tidewire {
namespace {

// A clock that stands still at one instant; everything else is the system's.
class FixedClock final : public platform::EnvWrapper {
 public:
  explicit FixedClock(std::chrono::system_clock::time_point now)
      : platform::EnvWrapper(platform::Env::Default()), now_(now) {
    platform::SetEnv(this);
  }
  ~FixedClock() override { platform::SetEnv(nullptr); }
  std::chrono::system_clock::time_point Now() override { return now_; }

 private:
  std::chrono::system_clock::time_point now_;
};

// The record's date comes from the clock seam, also past January 2038, where
// a 32-bit time_t (the 32-bit Windows build keeps one) has wrapped round.
// 2100-07-15 12:00:00 UTC is the 15th of July in every time zone.
TEST(ConsoleLog, PrefixDatesTheRecordPast2038) {
  FixedClock clock{std::chrono::system_clock::time_point(std::chrono::seconds(4119336000))};
  std::string rec;
  console::SetSink([&](const std::string& r) { rec += r; });
  console::Print("restoring adapters", "C:\\build/src\\nicops.cc", 42);
  console::SetSink(nullptr);
  EXPECT_THAT(rec, ::testing::StartsWith("2100/07/15 "));
  EXPECT_THAT(rec, ::testing::EndsWith(" nicops.cc:42: restoring adapters\n"));
  EXPECT_EQ(rec.size(), std::string("2100/07/15 12:00:00 nicops.cc:42: restoring adapters\n").size()) << rec;
}

}  // namespace
}  // namespace tidewire
