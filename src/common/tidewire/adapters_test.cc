/*
 * Tests the adapter lookup against QueueBackend, a back-end whose adapter queries answer from a
 * queue and whose changing calls succeed doing nothing. A fresh FakeEnv per case captures standard
 * output and sleeps. One test checks which IPEnabled texts count under each tool's forms. The
 * other traces the retry loop over query failures, too few adapters, zero tries and a negative
 * delay.
 */
#include "common/tidewire/adapters.h"

#include <gtest/gtest.h>

#include <deque>

#include "tidewire/fake_backend.h"
#include "tidewire/fake_env.h"

namespace tidewire {
namespace {

using std::chrono::seconds;

// Answers adapter queries from a queue; the last answer repeats.
class QueueBackend : public Backend {
 public:
  explicit QueueBackend(const TextForms& forms) : profile_(testing::TestProfile(forms)) {}
  std::deque<Result<Records>> answers;
  int queries = 0;

  Result<AdapterRecords> QueryAdapters() override {
    ++queries;
    // The front answer is copied and popped only while others remain behind it, so the last answer
    // repeats for every later query.
    auto r = answers.front();
    if (answers.size() > 1) answers.pop_front();
    return {DecodeAdapters(r.value), r.err};
  }
  Result<Records> QueryManufacturer() override { return {}; }
  const Profile& profile() const override { return profile_; }
  Error enableStatic(const NIC&, const std::vector<std::string>&, const std::vector<std::string>&) override {
    return {};
  }
  Error setGateways(const NIC&, const std::vector<std::string>&, const std::vector<std::string>&) override {
    return {};
  }
  Error setDNSServerSearchOrder(const NIC&, const std::vector<std::string>&) override { return {}; }
  Error setDNSSuffixSearchOrder(const NIC&, const std::vector<std::string>&) override { return {}; }
  Error setDNSDomain(const NIC&, const std::string&) override { return {}; }
  Error setDynamicDNSRegistration(const NIC&, const std::string&, const std::string&) override { return {}; }
  Error setNICName(const NIC&, const std::string&) override { return {}; }
  Error deleteNameRegistryEntry(const std::string&) override { return {}; }
  Error deleteRegistryEntry(const std::string&, const std::string&) override { return {}; }

 private:
  Profile profile_;
};

Records Adapters(std::vector<std::string> enabled) {
  Records out;
  int i = 0;
  // Index counts from 1, so the record at position i reports Index i + 1.
  for (auto& e : enabled) out.push_back({{"Index", std::to_string(++i)}, {"IPEnabled", e}});
  return out;
}

TEST(EnabledNics, CaseOfTheEnabledFlag) {
  testing::FakeEnv env;
  QueueBackend ps(kPowerShellForms), wmi(kWmicForms);
  // Under PowerShell's forms "True" and "TRUE" both count, giving indexes 1 and 2; under wmic's
  // forms only "TRUE" counts, giving index 2.
  ps.answers = {{Adapters({"True", "TRUE", "False", ""}), {}}};
  wmi.answers = ps.answers;
  auto a = getEnabledNics(ps);
  ASSERT_EQ(a.value.size(), 2u);
  EXPECT_EQ(a.value[0].props->Index(), "1");
  EXPECT_FALSE(a.value[0].configured);
  auto b = getEnabledNics(wmi);
  ASSERT_EQ(b.value.size(), 1u);
  EXPECT_EQ(b.value[0].props->Index(), "2");
}

TEST(EnabledNics, RetriesUntilEnoughOrOutOfTries) {
  struct Case {
    std::deque<Result<Records>> answers;
    size_t sources;
    int maxRetries, delay;
    int queries;
    std::string out;
    std::vector<std::chrono::nanoseconds> sleeps;
    size_t found;
    bool failed;
  } cases[] = {
      {{{Adapters({"True"}), {}}}, 2, 0, 6, 0, "", {}, 0, false},
      {{{Adapters({"True"}), {}}},
       2, 3, 6, 3,
       "Attempt 1 failed: <nil>. Retrying in 6 seconds...\nAttempt 2 failed: <nil>. Retrying in 6 seconds...\n",
       {seconds(6), seconds(6)}, 1, false},
      {{{{}, "exit status 1"}}, 1, 2, 6, 2, "Attempt 1 failed: exit status 1. Retrying in 6 seconds...\n",
       {seconds(6)}, 0, true},
      {{{{}, "exit status 1"}, {Adapters({"True", "True"}), {}}}, 2, 10, 1, 2,
       "Attempt 1 failed: exit status 1. Retrying in 1 seconds...\n", {seconds(1)}, 2, false},
      {{{{}, {}}}, 0, 5, 6, 1, "", {}, 0, false},
      {{{Adapters({"True"}), {}}}, 2, 2, -3, 2, "Attempt 1 failed: <nil>. Retrying in -3 seconds...\n", {}, 1, false},
  };
  // Second case: one adapter against two sources with 3 tries makes 3 queries, two notices and two
  // 6s sleeps, and returns the lone adapter without error. The last case prints the negative delay
  // as given, -3, while no sleep is recorded.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    // A new FakeEnv per case starts with its output and sleeps empty.
    testing::FakeEnv env;
    QueueBackend b(kPowerShellForms);
    b.answers = c.answers;
    // A maxRetries of 0 makes no query at all, while sources 0 is met by the first lookup even
    // when it finds no adapters.
    auto r = getEnabledNicsWithRetries(b, c.sources, c.maxRetries, c.delay);
    EXPECT_EQ(b.queries, c.queries);
    EXPECT_EQ(env.out, c.out);
    EXPECT_EQ(env.sleeps, c.sleeps);
    EXPECT_EQ(r.value.size(), c.found);
    EXPECT_EQ(r.err.has_value(), c.failed);
  }
}

}  // namespace
}  // namespace tidewire
