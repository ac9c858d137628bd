/*
 * Checks a sort that puts items in order of a 32-bit key and returns whether the keys all differ.
 * Items are pairs of key and starting place, so comparing the result with std::stable_sort also
 * shows whether equal keys kept their order. A table of small key sets covers special ranges and
 * bit patterns, and a large shuffled set covers the size of a full card.
 */
#include "core/card/AddressOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using TKeyed = std::pair<std::uint32_t, int>;  // key, the item's place before the sort

std::vector<TKeyed> Numbered(const std::vector<std::uint32_t>& aKeys) {
  std::vector<TKeyed> aItems;
  for (std::size_t k = 0; k < aKeys.size(); ++k) aItems.push_back({aKeys[k], static_cast<int>(k)});
  return aItems;
}

struct TOrderCase {
  const char* pWhat;
  std::vector<std::uint32_t> aKeys;
  bool lDistinct;
};

// The order is a stable sort's, for keys that use any of the 32 bits.
TEST(AddressOrder, SortsByKeyAndTellsWhetherKeysDiffer) {
  // In the one-pass case the keys less the lowest, 0x1040, are 0x6000, 0 and 0x2000; dropping the
  // 13 zero bits they share leaves 3, 0 and 1. The two-pass case drops 21 bits and still has 10 to
  // sort by, up to 0x3FF.
  const TOrderCase aCases[] = {
      {"none", {}, true},
      {"one", {7}, true},
      {"reversed", {0xFFFFFE00u, 0x80000000u, 0x00400200u, 0x200u, 0}, true},
      {"only high bits differ", {0x40000000u, 0x20000000u, 0x10000000u}, true},
      {"equal keys keep their order", {0x1200u, 0x400u, 0x1200u, 0x400u, 0x1200u}, false},
      {"all equal", {5, 5, 5}, false},
      // Keys are sorted relative to the lowest, less their shared low bits.
      {"shared low bits, one pass", {0x7000u + 0x40u, 0x1000u + 0x40u, 0x3000u + 0x40u}, true},
      {"shared low bits, two passes", {0x00200040u, 0x7FE00040u, 0x00000040u, 0x3FE00040u}, true},
      {"a 13-bit range split in two digits", {0x1FFFu, 0x1000u, 0x0FFFu, 0x0001u, 0x1001u}, true},
      {"both ends of the 32 bits", {0xFFFFFFFFu, 0u, 0x80000000u, 0x7FFFFFFFu, 1u}, true},
      {"lowest key not first", {9, 3, 9, 3}, false},
  };
  for (const TOrderCase& c : aCases) {
    std::vector<TKeyed> aItems = Numbered(c.aKeys);
    std::vector<TKeyed> aExpected = aItems;
    std::stable_sort(aExpected.begin(), aExpected.end(),
                     [](const TKeyed& a, const TKeyed& b) { return a.first < b.first; });
    EXPECT_EQ(zelto::SortByDistinctKey(aItems, [](const TKeyed& r) { return r.first; }), c.lDistinct) << c.pWhat;
    EXPECT_EQ(aItems, aExpected) << c.pWhat;
  }
}

TEST(AddressOrder, FullCardOfScatteredAddressesComesInAddressOrder) {
  std::vector<std::uint32_t> aKeys(65535);
  // The last key is 0x400000 + 65534 * 65024 = 4265477120, which still fits in 32 bits, so no key
  // wraps round and all of them differ.
  for (std::size_t k = 0; k < aKeys.size(); ++k) aKeys[k] = static_cast<std::uint32_t>(0x400000u + k * 65024u);
  std::shuffle(aKeys.begin(), aKeys.end(), std::mt19937(27));
  std::vector<TKeyed> aItems = Numbered(aKeys);
  ASSERT_TRUE(zelto::SortByDistinctKey(aItems, [](const TKeyed& r) { return r.first; }));
  EXPECT_TRUE(std::is_sorted(aItems.begin(), aItems.end()));
  // A list that had lost items could still be sorted, so the count is checked too.
  EXPECT_EQ(aItems.size(), aKeys.size());
}

}  // namespace
