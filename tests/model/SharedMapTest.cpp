#include "model/SharedMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

using tvk::model::SharedMap;

namespace {

using Map = SharedMap<int, std::string>;
using Plain = std::map<int, std::string>;

// Every way of reading the map agrees with the plain map.
void expectSame(const Map& map, const Plain& plain) {
  ASSERT_EQ(map.size(), plain.size());
  ASSERT_TRUE(std::equal(map.begin(), map.end(), plain.begin(), plain.end()));
  ASSERT_TRUE(std::equal(map.rbegin(), map.rend(), plain.rbegin(), plain.rend()));
  for (int key = -1; key <= 41; ++key) {
    ASSERT_EQ(map.count(key), plain.count(key)) << key;
    const auto lower = map.lower_bound(key);
    const auto upper = map.upper_bound(key);
    const auto plainLower = plain.lower_bound(key);
    const auto plainUpper = plain.upper_bound(key);
    ASSERT_EQ(lower == map.end(), plainLower == plain.end()) << key;
    ASSERT_EQ(upper == map.end(), plainUpper == plain.end()) << key;
    if (lower != map.end()) {
      ASSERT_EQ(lower->first, plainLower->first) << key;
    }
    if (upper != map.end()) {
      ASSERT_EQ(upper->first, plainUpper->first) << key;
    }
  }
}

}  // namespace

// Random writes to copies of copies: no write shows in another copy, and the
// tree stays a correct ordered map through its rotations and removals.
TEST(SharedMap, CopiesWrittenInEveryWayStayApartAndOrdered) {
  std::mt19937 random(7);
  std::vector<std::pair<Map, Plain>> versions(1);
  for (int step = 0; step < 20000; ++step) {
    const auto& [source, sourcePlain] = versions[random() % versions.size()];
    Map map = source;
    Plain plain = sourcePlain;
    const int key = int(random() % 40);
    const std::string value = std::to_string(random());
    switch (random() % 8) {
      case 0:
        map[key] = value;
        plain[key] = value;
        break;
      case 1:
        map.insert_or_assign(key, value);
        plain.insert_or_assign(key, value);
        break;
      case 2:
        map.emplace(key, value);
        plain.emplace(key, value);
        break;
      case 3:
        map.erase(key);
        plain.erase(key);
        break;
      case 4:  // an iterator from a reader, as code holding a const view passes it
        if (const auto it = std::as_const(map).find(key); it != map.cend()) {
          map.erase(it);
          plain.erase(key);
        }
        break;
      case 5:  // writing through a found entry and the one after it
        if (auto it = map.find(key); it != map.end()) {
          it->second = value;
          plain[key] = value;
          if (++it != map.end()) {
            it->second += "+";
            plain[it->first] += "+";
          }
        }
        break;
      case 6:
        for (auto it = map.begin(); it != map.end();) {
          if (it->first % 5 == key % 5) {
            plain.erase(it->first);
            it = map.erase(it);
          } else {
            it->second += "!";
            plain[it->first] += "!";
            ++it;
          }
        }
        break;
      case 7:
        if (!map.empty()) {
          map.rbegin()->second = value;
          plain.rbegin()->second = value;
        }
        break;
    }
    expectSame(map, plain);
    if (versions.size() < 40)
      versions.emplace_back(std::move(map), std::move(plain));
    else
      versions[random() % versions.size()] = {std::move(map), std::move(plain)};
  }
  for (const auto& [map, plain] : versions) {
    expectSame(map, plain);
    EXPECT_EQ(map.map(), plain);
  }
}

// Ascending keys are the worst case of an unbalanced tree: a deep one would
// overflow the iterator's path.
TEST(SharedMap, ManyAscendingKeysStayReachable) {
  Map map;
  std::vector<Map> copies;
  for (int key = 0; key < 100000; ++key) {
    if (key % 1000 == 0) copies.push_back(map);
    map.emplace(key, std::string());
  }
  EXPECT_EQ(map.size(), 100000u);
  EXPECT_EQ(std::prev(map.end())->first, 99999);
  EXPECT_EQ(map.lower_bound(54321)->first, 54321);
  EXPECT_EQ(copies.back().size(), 99000u);
  EXPECT_EQ(std::distance(copies.back().begin(), copies.back().end()), 99000);
}
