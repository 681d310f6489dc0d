// A machine for the Windows tools' unit tests: child processes answer from
// a table of expected argument vectors and are recorded, sleeps are recorded
// and never wait, and the console log is captured.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/env.h"

namespace tidewire::testing {

struct Reply {
  std::string output;
  int status = 0;
  bool not_started = false;
};

struct Call {
  std::vector<std::string> argv;
  platform::Capture capture;
};

class FakeEnv : public platform::EnvWrapper {
 public:
  FakeEnv();  // installs itself as the current Env and captures the console log
  ~FakeEnv() override;

  // Answers the next run of exactly argv with r; several answers for the
  // same argv are used in turn, the last one again once they run out.
  void Expect(const std::vector<std::string>& argv, Reply r);
  // Answers every run that no table entry matches (default: exit status 1).
  std::function<Reply(const std::vector<std::string>&)> fallback;

  std::vector<Call> calls;
  std::vector<std::chrono::nanoseconds> sleeps;
  std::string log;  // the console log's records, without their prefixes
  std::string out;  // what went to standard output

  // The argument vectors run, in order.
  std::vector<std::vector<std::string>> Argvs() const;

  std::chrono::system_clock::time_point Now() override { return now_; }
  void Sleep(std::chrono::nanoseconds d) override {
    sleeps.push_back(d);
    now_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
  }
  platform::ProcessResult Run(const std::vector<std::string>& argv, const platform::ProcessOptions& options) override;

 private:
  std::map<std::vector<std::string>, std::deque<Reply>> table_;
  std::chrono::system_clock::time_point now_{};
};

}  // namespace tidewire::testing
