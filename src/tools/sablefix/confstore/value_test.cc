#include "tools/sablefix/confstore/value.h"

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tools/sablefix/confstore/test_support.h"

namespace sablefix::confstore {
namespace {

util::Time At(const char* rfc3339) {
  auto t = util::ParseAnyTime(rfc3339);
  EXPECT_TRUE(t.ok()) << rfc3339;
  return t.value;
}

TEST(FormatValueTest, PlainForms) {
  struct Case {
    const char* name;
    Value value;
    std::string want;
  };
  const Case cases[] = {
      {"nil", Value(), "<nil>"},
      {"text unchanged", Value("a b: [c]"), "a b: [c]"},
      {"empty text", Value(""), ""},
      {"true", Value(true), "true"},
      {"false", Value(false), "false"},
      {"negative int", Value(-42), "-42"},
      {"int64 max", Value(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {"float", Value(1.5), "1.5"},
      {"whole float", Value(12.0), "12"},
      {"large float", Value(1e21), "1e+21"},
      {"small float", Value(0.00001), "1e-05"},
      {"nan", Value(std::nan("")), "NaN"},
      {"inf", Value(-std::numeric_limits<double>::infinity()), "-Inf"},
      {"time", Value(At("2024-03-01T10:20:30Z")), "2024-03-01 10:20:30 +0000 UTC"},
      {"duration", Value(util::Duration(std::chrono::hours(1))), "1h0m0s"},
      {"empty list", Value(List{}), "[]"},
      {"list", Value(List{Value("a"), Value(1), Value(List{Value("b"), Value()})}), "[a 1 [b <nil>]]"},
      {"empty table", Value(Table{}), "map[]"},
      {"table in key order",
       Value(Table{{"b", Value(Table{{"c", Value("x")}})}, {"a", Value(1)}}),
       "map[a:1 b:map[c:x]]"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatValue(c.value), c.want) << c.name;
}

TEST(ValueTest, KindsAndEquality) {
  EXPECT_TRUE(Value().is_nil());
  EXPECT_TRUE(Value("x").is_text());
  EXPECT_TRUE(Value(std::string("x")).is_text());
  EXPECT_TRUE(Value(true).is_bool());
  EXPECT_TRUE(Value(7).is_int());
  EXPECT_TRUE(Value(std::int64_t{7}).is_int());
  EXPECT_TRUE(Value(7.0).is_float());
  EXPECT_NE(Value(7), Value(7.0));
  EXPECT_NE(Value(1), Value(true));
  // A TOML local date is a text, but not the same as a plain one.
  Value local = Value::TomlLocal("1979-05-27");
  EXPECT_TRUE(local.is_text());
  EXPECT_EQ(FormatValue(local), "1979-05-27");
  EXPECT_NE(local, Value("1979-05-27"));
}

TEST(ValueTest, LowerKeysAtEveryDepth) {
  Value v(Table{{"Outer", Value(List{Value(Table{{"InList", Value(1)}})})},
                {"T", Value(Table{{"Deep", Value("Keep Case")}})}});
  Value want(Table{{"outer", Value(List{Value(Table{{"inlist", Value(1)}})})},
                   {"t", Value(Table{{"deep", Value("Keep Case")}})}});
  EXPECT_EQ(LowerKeys(v), want);
}

// The table against std::map, the behaviour it replaces, under a seeded
// mix of every operation: keys from a small set, so they repeat and come
// in and out of order, with lookups between the inserts.
TEST(TableTest, BehavesAsAnOrderedMap) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    Table t;
    std::map<std::string, int, std::less<>> model;
    const int keys = round % 2 == 0 ? 12 : 400;
    for (int op = 0; op < 600; ++op) {
      std::string key = "k" + std::to_string(rng() % keys);
      int v = static_cast<int>(rng() % 1000);
      switch (rng() % 6) {
        case 0:
        case 1:
        case 2:
          t.insert_or_assign(key, Value(v));
          model.insert_or_assign(key, v);
          break;
        case 3: {
          bool added = t.try_emplace(key, Value(v)).second;
          EXPECT_EQ(added, model.try_emplace(key, v).second) << key;
          break;
        }
        case 4: {
          auto it = t.find(key);
          auto want = model.find(key);
          ASSERT_EQ(it == t.end(), want == model.end()) << key;
          if (it != t.end()) {
            EXPECT_EQ(it->second, Value(want->second)) << key;
          }
          break;
        }
        case 5:
          EXPECT_EQ(t.erase(key), model.erase(key)) << key;
          break;
      }
    }
    ASSERT_EQ(t.size(), model.size()) << "round " << round;
    auto it = t.begin();
    for (const auto& [key, v] : model) {
      EXPECT_EQ(it->first, key);
      EXPECT_EQ(it->second, Value(v)) << key;
      ++it;
    }
  }
}

TEST(TableTest, LaterInsertWinsAcrossOrder) {
  Table t;
  // Out of order, so the second "b" waits in the unsorted tail with the first.
  for (const char* k : {"c", "b", "a", "b", "d", "a"}) t.insert_or_assign(k, Value(std::string(k) + "?"));
  t.insert_or_assign("b", Value(2));
  t.insert_or_assign("a", Value(1));
  EXPECT_EQ(t, (Table{{"a", Value(1)}, {"b", Value(2)}, {"c", Value("c?")}, {"d", Value("d?")}}));
  // Keys in order after a few that sort last, one of them given again.
  Table u;
  for (const char* k : {"x", "y", "a", "b"}) u.insert_or_assign(k, Value(std::string(k) + "1"));
  u.insert_or_assign("x", Value("x2"));
  u.insert_or_assign("z", Value("z1"));
  u.insert_or_assign("zz", Value(2));
  EXPECT_EQ(u.at("x"), Value("x2"));  // settles the in-order tail, "x" again among it
  EXPECT_EQ(u.size(), 6u);
  u.insert_or_assign("y", Value(3));
  EXPECT_EQ(u, (Table{{"a", Value("a1")}, {"b", Value("b1")}, {"x", Value("x2")}, {"y", Value(3)},
                      {"z", Value("z1")}, {"zz", Value(2)}}));
  // As std::map's list constructor: the first of equal keys stands.
  EXPECT_EQ((Table{{"x", Value(1)}, {"x", Value(2)}}).at("x"), Value(1));
}

TEST(ValueTest, CopiesShareUntilChanged) {
  Value a(Table{{"k", Value(Table{{"n", Value(1)}})}});
  Value b = a;
  b.table().at("k").table().insert_or_assign("n", Value(2));
  EXPECT_EQ(a.table().at("k").table().at("n"), Value(1));
  EXPECT_EQ(b.table().at("k").table().at("n"), Value(2));

  Value l(List{Value("x")});
  Value m = l;
  m.list().push_back(Value("y"));
  EXPECT_EQ(l.list().size(), 1u);
  EXPECT_EQ(m.list().size(), 2u);

  // Flags and spelling ride along with the shared text.
  Value s = Value::Spelled("v", "'v'");
  Value s2 = s;
  EXPECT_EQ(s2.spelling().value_or(""), "'v'");
  EXPECT_EQ(s2, Value("v"));
  EXPECT_NE(Value::BigInteger("1"), Value("1"));
}

// Texts of every length on both sides of the inline limit, spelled or not,
// survive copies, moves and assignment whole.
TEST(ValueTest, TextsOfEveryLengthKeepTheirBytesAndSpelling) {
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string text(n, 'x');
    for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
    const std::string quoted = "'" + text + "'";
    const Value plain(text);
    const Value same = Value::Spelled(text, text);
    const Value other = Value::Spelled(text, quoted);
    for (const Value* v : {&plain, &same, &other}) {
      Value copy = *v;
      Value moved = std::move(copy);
      Value assigned;
      assigned = moved;
      EXPECT_EQ(assigned.text(), text) << n;
      EXPECT_EQ(assigned, plain) << n;
    }
    EXPECT_FALSE(plain.spelling().has_value());
    EXPECT_EQ(same.spelling().value_or("?"), text) << n;
    EXPECT_EQ(other.spelling().value_or("?"), quoted) << n;
    EXPECT_EQ(Value::BigInteger(text).text(), text);
  }
}

}  // namespace
}  // namespace sablefix::confstore
