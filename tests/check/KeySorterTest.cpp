// Keys of more rows than the memory limit holds: spilled to temporary files and merged back, with
// the same outcome as in memory.
#include <gtest/gtest.h>

#include "check/KeySorter.h"

namespace kestrel {
namespace {

// key: the groups of equal keys, each as its tags and labels in merge order.
std::vector<std::vector<std::string>> Groups(KeySorter& s) {
  std::vector<std::vector<std::string>> groups;
  s.ForEach([&](const KeyRecord& r, bool first) {
    if (first) groups.emplace_back();
    groups.back().push_back(std::to_string(r.tag) + ":" + r.label);
  });
  return groups;
}

void Fill(KeySorter& s, int rows) {
  // Keys repeat every 7000 rows; children (tag 1) come before their parents (tag 0).
  for (int i = rows - 1; i >= 0; --i)
    s.Add("key " + std::to_string(i % 7000), static_cast<uint8_t>(i < 7000 ? 0 : 1),
          "row " + std::to_string(i));
}

TEST(KeySorter, SpillsBeyondItsLimitAndMergesAsInMemory) {
  constexpr int kRows = 20000;
  constexpr size_t kLimit = 64 * 1024;
  KeySorter inMemory(size_t{1} << 30), bounded(kLimit);
  Fill(inMemory, kRows);
  Fill(bounded, kRows);
  EXPECT_EQ(inMemory.Runs(), 0u);
  EXPECT_GT(bounded.Runs(), 10u);
  EXPECT_LE(bounded.PeakBytes(), kLimit + 256);

  const auto expected = Groups(inMemory);
  ASSERT_EQ(expected.size(), 7000u);
  EXPECT_EQ(expected[0].front().substr(0, 2), "0:");  // the parent first within its key
  // Equal (key, tag) records may come in any order; the groups hold the same records.
  auto sorted = [](std::vector<std::vector<std::string>> g) {
    for (auto& group : g) std::sort(group.begin(), group.end());
    return g;
  };
  const auto merged = Groups(bounded);
  EXPECT_EQ(sorted(merged), sorted(expected));
  for (const auto& group : merged) EXPECT_EQ(group.front().substr(0, 2), "0:");
}

}  // namespace
}  // namespace kestrel
