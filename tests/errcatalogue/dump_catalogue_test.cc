/*
 * Runs the catalogue dump program and checks its JSON lines. It checks the number of types, the
 * first and last types, one type in full, and rules that hold on every row.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "testutil/run.h"

namespace {

// Each stdout line is parsed as its own JSON object. A line that is not JSON makes parse throw,
// which fails the test.
std::vector<nlohmann::json> Dump() {
  const auto r = testutil::Run({DUMP_CATALOGUE_BIN});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<nlohmann::json> rows;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) rows.push_back(nlohmann::json::parse(line));
  return rows;
}

TEST(DumpCatalogue, OneObjectPerRegisteredType) {
  const auto rows = Dump();
  // This count must change whenever a type is added to or removed from the catalogue.
  ASSERT_EQ(rows.size(), 548u);
  EXPECT_EQ(rows.front()["type"], "ConnectionFailedError");
  EXPECT_EQ(rows.back()["type"], "SetFileSizeFailedError");
  EXPECT_EQ(rows.back()["code"], 0x2009);

  const nlohmann::json prep = {
      {"code", 0x602e},
      {"type", "GeneratePrepConfFromFileFailedError"},
      {"constant", "kGeneratePrepConfFromFileFailed"},
      {"facility", 1},
      {"fields", {"FilePath"}},
      {"http", 500},
      {"retry", "unless_denied"},
      {"form", "template"},
      {"message", "Generating ZID's preparation config from given file failed."},
      {"en_US", "Generating the preparation config from json file:[{{.FilePath}}] failed."},
      {"de_DE", nullptr},
  };
  int facility = 1;
  for (const auto& row : rows) {
    // Every row has the same eleven keys as prep, with null for a text its form lacks.
    ASSERT_EQ(row.size(), prep.size()) << row;
    if (row["type"] == "GeneratePrepConfFromFileFailedError") {
      EXPECT_EQ(row, prep);
    }
    if (row["type"] == "SrcAgentNotSupportedError") {
      EXPECT_EQ(row["de_DE"], "Migration nicht unterstützt für VM '{{.VM}}'.");
      EXPECT_EQ(row["retry"], "never");
    }
    if (row["form"] == "fixed") {
      EXPECT_TRUE(row["en_US"].is_null()) << row;
    }
    if (row["form"] == "message") {
      EXPECT_EQ(row["en_US"], row["message"]) << row;
    }
    // Sections come in Facility order.
    EXPECT_GE(row["facility"].get<int>(), facility) << row;
    facility = row["facility"].get<int>();
  }
  EXPECT_EQ(facility, 12);
}

}  // namespace
