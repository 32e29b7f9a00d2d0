#include "model/SharedMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using tvk::model::SharedMap;

namespace {

using Map = SharedMap<int, std::string>;
// Runs of three entries: the random writes below split, empty and drop runs
// all the time, which the usual width reaches only with long maps.
using NarrowMap = SharedMap<int, std::string, 3>;
using Plain = std::map<int, std::string>;

// Every way of reading the map agrees with the plain map.
template <class Map>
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
// map stays a correct ordered map through its splits and removals.
template <class Map>
void writeCopiesInEveryWay() {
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

TEST(SharedMap, CopiesWrittenInEveryWayStayApartAndOrdered) {
  writeCopiesInEveryWay<Map>();
  writeCopiesInEveryWay<NarrowMap>();
}

// Copies that add after their last entry share the room at the end of the
// last run: the first to add there writes into it, every other copy of the
// same length (also one whose writer has gone) makes its own, and a copy
// with fewer entries never sees what was added after them.
TEST(SharedMap, CopiesAddingAtTheEndNeverSeeEachOthersEntries) {
  for (const int width : {3, 32}) {
    SCOPED_TRACE(width);
    const auto run = [](auto map) {
      using M = decltype(map);
      std::vector<std::pair<M, Plain>> versions{{map, Plain{}}};
      std::mt19937 random(11);
      for (int step = 0; step < 3000; ++step) {
        // Mostly the newest version, as a recompute does, sometimes an older one.
        const std::size_t from = random() % 4 ? versions.size() - 1 : random() % versions.size();
        M next = versions[from].first;
        Plain plain = versions[from].second;
        const int key = plain.empty() ? 0 : plain.rbegin()->first + 1 + int(random() % 3);
        if (random() % 5 == 0 && !plain.empty()) {  // an earlier entry written
          const int written = plain.begin()->first;
          next.at(written) += "*";
          plain[written] += "*";
        }
        next.emplace(key, std::to_string(step));
        plain.emplace(key, std::to_string(step));
        if (random() % 7 == 0) continue;  // a copy that goes: what it added stays unseen
        versions.emplace_back(std::move(next), std::move(plain));
      }
      for (const auto& [m, p] : versions) {
        ASSERT_EQ(m.size(), p.size());
        ASSERT_TRUE(std::equal(m.begin(), m.end(), p.begin(), p.end()));
      }
    };
    if (width == 3)
      run(NarrowMap());
    else
      run(Map());
  }
}

// The first copy to add after the shared last entry writes into the room left
// there; entries it did not write stay the very same objects in both, so a
// snapshot costs no copy. A second copy of the same length makes its own run.
TEST(SharedMap, AddingAtTheEndSharesTheEntriesBefore) {
  Map a;
  for (int key = 0; key < 100; ++key) a.emplace(key, std::to_string(key));
  Map b = a;
  b.emplace(1000, "b");
  Map c = a;
  c.emplace(1001, "c");
  EXPECT_EQ(&std::as_const(a).at(50), &std::as_const(b).at(50));
  EXPECT_EQ(&std::as_const(a).at(99), &std::as_const(b).at(99));
  EXPECT_NE(&std::as_const(a).at(99), &std::as_const(c).at(99));
  EXPECT_EQ(std::as_const(c).at(99), "99");
  EXPECT_EQ(a.size(), 100u);
  EXPECT_FALSE(a.contains(1000) || a.contains(1001) || b.contains(1001) || c.contains(1000));
  b.at(1000) = "b2";  // b's own entry: written in place
  EXPECT_EQ(&std::as_const(a).at(99), &std::as_const(b).at(99));
  Map e = b;  // now e sees it too: writing it again unshares
  b.at(1000) = "b3";
  EXPECT_EQ(std::as_const(e).at(1000), "b2");
  b.at(99) = "written";  // unshares b's last run only
  EXPECT_EQ(std::as_const(a).at(99), "99");
  EXPECT_EQ(&std::as_const(a).at(50), &std::as_const(b).at(50));
  {
    Map gone = a;
    gone.emplace(2000, "gone");
  }
  Map d = a;  // the room a gone copy used stays taken
  d.emplace(3000, "d");
  EXPECT_EQ(std::prev(d.end())->second, "d");
  EXPECT_EQ(d.size(), 101u);
  EXPECT_FALSE(d.contains(2000));
}

// Copies of one map in several threads, each adding after the shared last
// entry at once: one of them writes into the room left there, the others make
// runs of their own, and none sees another's entry.
TEST(SharedMap, ThreadsAddingToCopiesAtOnceKeepTheirOwnEntries) {
  Map base;
  for (int key = 0; key < 20; ++key) base.emplace(key, std::to_string(key));
  for (int round = 0; round < 1000; ++round) {
    const std::size_t before = std::as_const(base).size();
    std::vector<std::thread> threads;
    std::vector<Map> results(6);
    for (int t = 0; t < 6; ++t)
      threads.emplace_back([&, t] {
        Map mine = std::as_const(base);
        for (int k = 0; k < 5; ++k) mine.emplace(100000 + k, std::to_string(t));
        results[std::size_t(t)] = std::move(mine);
      });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 6; ++t) {
      const Map& mine = results[std::size_t(t)];
      ASSERT_EQ(mine.size(), before + 5);
      for (int k = 0; k < 5; ++k) ASSERT_EQ(mine.at(100000 + k), std::to_string(t)) << "round " << round;
      ASSERT_EQ(mine.at(19), "19");
    }
    base.emplace(20 + round, "new");  // the next round starts from a longer shared map
  }
}

// Many entries added in order with copies along the way, as long histories do.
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
