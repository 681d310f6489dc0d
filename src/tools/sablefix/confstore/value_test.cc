#include "tools/sablefix/confstore/value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tools/sablefix/confstore/crafted_keys.h"
#include "tools/sablefix/confstore/index_hash.h"
#include "tools/sablefix/confstore/key_map.h"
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
  // Out of order: the second "b" finds the first among keys not yet sorted in.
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
  EXPECT_EQ(u.at("x"), Value("x2"));  // "x" given again while keys wait to be sorted in
  EXPECT_EQ(u.size(), 6u);
  u.insert_or_assign("y", Value(3));
  EXPECT_EQ(u, (Table{{"a", Value("a1")}, {"b", Value("b1")}, {"x", Value("x2")}, {"y", Value(3)},
                      {"z", Value("z1")}, {"zz", Value(2)}}));
  // As std::map's list constructor: the first of equal keys stands.
  EXPECT_EQ((Table{{"x", Value(1)}, {"x", Value(2)}}).at("x"), Value(1));
}

// Key orders a file may hold its keys in: each names its n keys, all
// distinct, "k" and six digits; or keys a file chose to collide.
struct KeyOrder {
  const char* name;
  std::vector<std::string> (*keys)(int n);
};

std::string NumberedKey(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "k%06d", i);
  return buf;
}

std::vector<std::string> KeysInOrder(const std::vector<int>& order) {
  std::vector<std::string> keys;
  for (int i : order) keys.push_back(NumberedKey(i));
  return keys;
}

std::vector<int> Iota(int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
  return v;
}

const KeyOrder kKeyOrders[] = {
    {"ascending", [](int n) { return KeysInOrder(Iota(n)); }},
    {"descending",
     [](int n) {
       std::vector<int> v = Iota(n);
       std::reverse(v.begin(), v.end());
       return KeysInOrder(v);
     }},
    {"shuffled",
     [](int n) {
       std::vector<int> v = Iota(n);
       std::shuffle(v.begin(), v.end(), std::mt19937(5));
       return KeysInOrder(v);
     }},
    // The last key first, then the rest ascending: a file whose first
    // table sorts last.
    {"largest first",
     [](int n) {
       std::vector<int> v = Iota(n);
       std::rotate(v.begin(), v.end() - 1, v.end());
       return KeysInOrder(v);
     }},
    // Down from the middle, then up from it: a run that turns.
    {"down then up",
     [](int n) {
       std::vector<int> v;
       for (int i = n / 2; i >= 0; --i) v.push_back(i);
       for (int i = n / 2 + 1; i < n; ++i) v.push_back(i);
       return KeysInOrder(v);
     }},
    // Both ends in turn, inward.
    {"zigzag",
     [](int n) {
       std::vector<int> v;
       for (int lo = 0, hi = n - 1; lo <= hi; ++lo, --hi) {
         v.push_back(hi);
         if (lo != hi) v.push_back(lo);
       }
       return KeysInOrder(v);
     }},
    // Shuffled keys that share one bucket of the tail's index, in every
    // index up to 256 slots, under the hash it starts with.
    {"colliding",
     [](int n) { return KeysCollidingUnder({0}, 8, static_cast<std::size_t>(n)); }},
};

enum class InsertKind { kTryEmplace, kInsertOrAssign, kSubscript, kMixed };

void Insert(Table& t, InsertKind kind, std::size_t i, const std::string& key, Value v) {
  switch (kind == InsertKind::kMixed ? static_cast<InsertKind>(i % 3) : kind) {
    case InsertKind::kTryEmplace: t.try_emplace(key, std::move(v)); break;
    case InsertKind::kInsertOrAssign: t.insert_or_assign(key, std::move(v)); break;
    default: t[key] = std::move(v); break;
  }
}

// The table counts the key comparisons and entry moves it makes; building
// it in any key order, through any kind of insertion, with or without
// lookups between, must stay within a few times n log2 n. Putting each key
// in its place as it comes would cost about n^2 / 4 moves.
TEST(TableTest, BuildingCostsAboutNLogNInAnyKeyOrder) {
  constexpr int n = 12000;
  const double bound = 5.0 * n * std::log2(n);
  const std::pair<const char*, InsertKind> kinds[] = {{"try_emplace", InsertKind::kTryEmplace},
                                                      {"insert_or_assign", InsertKind::kInsertOrAssign},
                                                      {"operator[]", InsertKind::kSubscript},
                                                      {"mixed", InsertKind::kMixed}};
  for (const KeyOrder& order : kKeyOrders) {
    const std::vector<std::string> keys = order.keys(n);
    for (const auto& [kind_name, kind] : kinds) {
      for (bool look : {false, true}) {
        Table t;
        for (std::size_t i = 0; i < keys.size(); ++i) {
          Insert(t, kind, i, keys[i], Value(static_cast<int>(i)));
          // What readers do between keys: look up an earlier one, and a
          // missing one.
          if (look) {
            EXPECT_TRUE(t.contains(keys[i / 2]));
            EXPECT_FALSE(t.contains("absent"));
          }
        }
        EXPECT_EQ(t.size(), keys.size());
        EXPECT_TRUE(std::is_sorted(t.begin(), t.end(),
                                   [](const auto& a, const auto& b) { return a.first < b.first; }));
        const std::string what = std::string(order.name) + ", " + kind_name + (look ? ", looking up" : "");
        EXPECT_LE(static_cast<double>(t.build_steps()), bound) << what;
      }
    }
  }
}

// Keys a file chose to collide in the tail's index, looked up between
// insertions along with a colliding key never inserted: the index must move
// on to another hash, and on again when the keys collide under that one
// too, so that building stays within the bound above; every key is then
// found with its value.
TEST(TableTest, CollidingKeysCostAboutNLogN) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // the last never inserted
  };
  const Case cases[] = {
      {"3,000 colliding under the first hash", KeysCollidingUnder({0}, 8, 3001)},
      {"600 colliding under the first two", KeysCollidingUnder({0, 1}, 8, 601)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = c.keys.size() - 1;
    const std::string& absent = c.keys.back();
    Table t;
    const Table& view = t;
    for (std::size_t i = 0; i < n; ++i) {
      Insert(t, InsertKind::kMixed, i, c.keys[i], Value(static_cast<int>(i)));
      EXPECT_EQ(view.find(c.keys[i / 2])->second, Value(static_cast<int>(i / 2)));
      EXPECT_FALSE(view.contains(absent));
    }
    const double bound = 5.0 * static_cast<double>(n) * std::log2(static_cast<double>(n));
    EXPECT_LE(static_cast<double>(t.build_steps()), bound);
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(t.at(c.keys[i]), Value(static_cast<int>(i))) << c.keys[i];
    EXPECT_EQ(t.size(), n);
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
  }
}

// Lookups alone can run the index's allowance out: the lookup that does
// files the tail again under the next hash, in place, so a reference held
// into the table stays good and later lookups cost a probe or two, not a
// walk along the 40 colliding keys. The secret is fixed, so that where the
// keys land after the move is the same in every run; many absent keys are
// looked up, so that no one spot of that filing decides the bound.
TEST(TableTest, LookupsThatMoveTheIndexOnLeaveEntriesInPlace) {
  constexpr std::size_t kKeys = 40, kLookups = 2000;
  const std::vector<std::string> keys = KeysCollidingUnder({0}, 8, kKeys + kLookups);
  FixedHashKey fix(kTestHashKey);
  Table t;
  for (std::size_t i = 0; i < kKeys; ++i) t.insert_or_assign(keys[i], Value(static_cast<int>(i)));
  const Table& view = t;
  const Value* held = &view.at(keys[0]);
  const std::size_t before = t.build_steps();
  for (std::size_t i = kKeys; i < keys.size(); ++i) EXPECT_EQ(view.find(keys[i]), view.end());
  EXPECT_LE(t.build_steps() - before, 10u * kLookups);
  EXPECT_EQ(&view.at(keys[0]), held);
  for (std::size_t i = 0; i < kKeys; ++i) EXPECT_EQ(view.at(keys[i]), Value(static_cast<int>(i))) << keys[i];
}

// The hash of later index generations against SipHash's reference values:
// SipHash-2-4's published vectors (key 00 01 .. 0f, messages 00 01 .. of
// each length); SipHash-1-3, which the index uses, as other implementations
// give it for the zero key, and for the same key as a second implementation
// (checked against both) gives it.
TEST(IndexHashTest, SipHashMatchesReferenceValues) {
  constexpr std::uint64_t k0 = 0x0706050403020100, k1 = 0x0f0e0d0c0b0a0908;
  std::string bytes;
  for (int i = 0; i < 64; ++i) bytes += static_cast<char>(i);
  struct Case {
    int word_rounds, final_rounds;
    std::uint64_t k0, k1;
    std::size_t length;
    std::uint64_t want;
  };
  const Case cases[] = {
      {2, 4, k0, k1, 0, 0x726fdb47dd0e0e31},
      {2, 4, k0, k1, 1, 0x74f839c593dc67fd},
      {2, 4, k0, k1, 7, 0xab0200f58b01d137},
      {2, 4, k0, k1, 8, 0x93f5f5799a932462},
      {2, 4, k0, k1, 9, 0x9e0082df0ba9e4b0},
      {2, 4, k0, k1, 15, 0xa129ca6149be45e5},
      {2, 4, k0, k1, 16, 0x3f2acc7f57c29bdb},
      {2, 4, k0, k1, 63, 0x958a324ceb064572},
      {1, 3, 0, 0, 0, 0xd1fba762150c532c},
      {1, 3, 0, 0, 1, 0x68a914128e01e473},
      {1, 3, 0, 0, 8, 0xead411e67ebe2eea},
      {1, 3, 0, 0, 15, 0xf30eb725bb91c9ea},
      {1, 3, k0, k1, 0, 0xabac0158050fc4dc},
      {1, 3, k0, k1, 1, 0xc9f49bf37d57ca93},
      {1, 3, k0, k1, 7, 0xd3927d989bb11140},
      {1, 3, k0, k1, 8, 0x369095118d299a8e},
      {1, 3, k0, k1, 9, 0x25a48eb36c063de4},
      {1, 3, k0, k1, 63, 0x9d199062b7bbb3a8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::SipHash(std::string_view(bytes).substr(0, c.length), c.k0, c.k1, c.word_rounds, c.final_rounds),
              c.want)
        << "SipHash-" << c.word_rounds << "-" << c.final_rounds << " of " << c.length << " bytes";
  }
  // The first generation is the standard library's hash, as before; later
  // ones differ from it and from each other.
  EXPECT_EQ(detail::IndexHash("key", 0), std::hash<std::string_view>{}("key"));
  EXPECT_NE(detail::IndexHash("key", 1), detail::IndexHash("key", 2));
}

// The secret is drawn, not built in, and drawn once: every index of the
// process files keys alike. A test that fixes it gets its own back after.
TEST(IndexHashTest, TheProcessSecretIsDrawnOnceAndCanBeFixed) {
  const detail::HashKey drawn = detail::ProcessHashKey();
  EXPECT_FALSE(drawn.k0 == 0 && drawn.k1 == 0);
  EXPECT_EQ(&detail::ProcessHashKey(), &detail::ProcessHashKey());
  {
    const detail::HashKey fixed{1, 2};
    FixedHashKey fix(fixed);
    EXPECT_EQ(detail::IndexHash("key", 3), detail::KeyedIndexHash("key", 3, fixed));
  }
  EXPECT_EQ(detail::ProcessHashKey().k0, drawn.k0);
  EXPECT_EQ(detail::ProcessHashKey().k1, drawn.k1);
  EXPECT_EQ(detail::IndexHash("key", 3), detail::KeyedIndexHash("key", 3, drawn));
}

// Keys chained against secrets a file can know: groups that would run out
// one generation after another, started by a group colliding under the
// standard hash. Against the process's own secret they move a KeyMap and a
// table's index on once, so both stay within a few times n log2 n, where
// filing every key again for each group costs about n^1.5. Every key is
// then found with its value.
TEST(IndexHashTest, KeysChainedAgainstAKnownSecretCostAboutNLogN) {
  constexpr std::size_t n = 20000;
  const std::vector<std::string> keys = KeysChainedUnder(detail::HashKey{}, 128, n);
  ASSERT_EQ(keys.size(), n);
  FixedHashKey fix(kTestHashKey);
  const double bound = 5.0 * static_cast<double>(n) * std::log2(static_cast<double>(n));

  KeyMap<std::size_t> map;
  for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(map.try_emplace(keys[i], i).second);
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(*map.find(keys[i]), i) << keys[i];
  EXPECT_LE(static_cast<double>(map.steps()), bound) << "KeyMap";

  Table t;
  for (std::size_t i = 0; i < n; ++i) t.insert_or_assign(keys[i], Value(static_cast<int>(i)));
  const Table& view = t;
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(view.at(keys[i]), Value(static_cast<int>(i))) << keys[i];
  EXPECT_LE(static_cast<double>(t.build_steps()), bound) << "table";
}

// Every kind of insertion, the same key again, and lookups between, in
// each key order, against std::map: whether a key was added, which value
// stands, what a lookup finds, and the order iterated. Halfway, a copy
// goes on alone with the rest of the keys in reverse.
TEST(TableTest, AgreesWithAnOrderedMapInEveryKeyOrder) {
  using Model = std::map<std::string, int, std::less<>>;
  constexpr int n = 300;
  auto expect_same = [](const Table& t, const Model& model, const std::string& what) {
    ASSERT_EQ(t.size(), model.size()) << what;
    auto it = t.begin();
    for (const auto& [key, v] : model) {
      EXPECT_EQ(it->first, key) << what;
      EXPECT_EQ(it->second, Value(v)) << what << ": " << key;
      ++it;
    }
  };
  // Inserts keys[i] one of three ways, and an earlier key again one of
  // three ways; then looks up both and a key never given.
  auto step = [](Table& t, Model& model, const std::vector<std::string>& keys, std::size_t i, int v) {
    const std::string& key = keys[i];
    const std::string& again = keys[i * 7 % (i + 1)];
    switch (i % 3) {
      case 0:
        EXPECT_TRUE(t.try_emplace(key, Value(v)).second) << key;
        model.try_emplace(key, v);
        break;
      case 1:
        t.insert_or_assign(key, Value(v));
        model.insert_or_assign(key, v);
        break;
      case 2:
        EXPECT_TRUE(t[key].is_nil()) << key;
        t[key] = Value(v);
        model[key] = v;
        break;
    }
    switch (i % 4) {
      case 0: {
        auto [it, added] = t.try_emplace(again, Value(-v));
        EXPECT_FALSE(added) << again;
        EXPECT_EQ(it->first, again);
        EXPECT_EQ(it->second, Value(model.at(again))) << again;
        break;
      }
      case 1:
        t.insert_or_assign(again, Value(-v));
        model.insert_or_assign(again, -v);
        break;
      case 2:
        EXPECT_EQ(t[again], Value(model.at(again))) << again;
        break;
      case 3:
        break;
    }
    for (const std::string& k : {key, again}) {
      auto it = t.find(k);
      ASSERT_NE(it, t.end()) << k;
      EXPECT_EQ(it->first, k);
      EXPECT_EQ(it->second, Value(model.at(k))) << k;
    }
    EXPECT_FALSE(t.contains("k9"));
    EXPECT_EQ(t.size(), model.size());
  };
  for (const KeyOrder& order : kKeyOrders) {
    SCOPED_TRACE(order.name);
    const std::vector<std::string> keys = order.keys(n);
    Table t;
    Model model;
    std::size_t i = 0;
    for (; i < keys.size() / 2; ++i) step(t, model, keys, i, static_cast<int>(i));
    Table copy = t;
    Model copy_model = model;
    for (; i < keys.size(); ++i) step(t, model, keys, i, static_cast<int>(i));
    std::vector<std::string> rest(keys.begin() + static_cast<std::ptrdiff_t>(keys.size() / 2), keys.end());
    std::reverse(rest.begin(), rest.end());
    std::vector<std::string> copy_keys(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(keys.size() / 2));
    copy_keys.insert(copy_keys.end(), rest.begin(), rest.end());
    for (std::size_t j = keys.size() / 2; j < copy_keys.size(); ++j) {
      step(copy, copy_model, copy_keys, j, 1000 + static_cast<int>(j));
    }
    expect_same(t, model, "table");
    expect_same(copy, copy_model, "copy");
    Table equal;
    for (const auto& [key, v] : model) equal.insert_or_assign(key, Value(v));
    EXPECT_EQ(t, equal);
    EXPECT_NE(copy, equal);
    Table moved = std::move(t);
    expect_same(moved, model, "moved");
    EXPECT_TRUE(t.empty());  // NOLINT(bugprone-use-after-move): left empty and usable
    t.insert_or_assign("z", Value(1));
    EXPECT_EQ(t, (Table{{"z", Value(1)}}));
  }
}

// Readers hold the entry their last insertion returned while they look up
// other keys; a lookup must not move the entries, even with keys still to
// be sorted in.
TEST(TableTest, LookupsLeaveEntriesInPlace) {
  for (const KeyOrder& order : kKeyOrders) {
    for (bool subscript : {false, true}) {
      SCOPED_TRACE(std::string(order.name) + (subscript ? ", operator[]" : ", try_emplace"));
      Table t;
      const std::vector<std::string> keys = order.keys(40);
      for (const std::string& key : keys) t.insert_or_assign(key, Value(key));
      Value& held = subscript ? t["m"] : t.try_emplace("m", Value()).first->second;
      const Table& view = t;
      for (const std::string& key : keys) {
        EXPECT_EQ(view.find(key)->second, Value(key));
        EXPECT_EQ(t.at(key), Value(key));
      }
      EXPECT_TRUE(t.contains("m"));
      EXPECT_EQ(t.count("absent"), 0u);
      EXPECT_EQ(t.size(), keys.size() + 1);
      EXPECT_NE(t.find("m"), t.end());
      EXPECT_EQ(&t.at("m"), &held);
      held = Value("held");
      EXPECT_EQ(view.at("m"), Value("held"));
      // Iteration sorts in; what it finds is the same.
      std::vector<std::string> iterated;
      for (const auto& entry : t) iterated.push_back(entry.first);
      EXPECT_TRUE(std::is_sorted(iterated.begin(), iterated.end()));
      EXPECT_EQ(iterated.back(), "m");
      EXPECT_EQ(t.at("m"), Value("held"));
    }
  }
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
