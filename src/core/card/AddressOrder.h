#pragma once
// Putting up to 65,535 catalogue entries in address order in linear time. The
// catalogue lies in name order, so its addresses come scattered; a comparison sort of
// a full card's entries costs several times what reading the catalogue does.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zelto {

// Sorts aItems by fnKey (a 32-bit key, such as an entry's address) with a stable radix
// sort, and tells whether the keys all differ: only then is the order the one that
// any sort by that key gives. Equal keys keep their earlier order.
template <class T, class FKey>
bool SortByDistinctKey(std::vector<T>& aItems, FKey fnKey) {
  constexpr int kDigitBits = 11;  // three passes for 32 bits
  constexpr int kPasses = (32 + kDigitBits - 1) / kDigitBits;
  constexpr std::uint32_t kDigitMask = (1u << kDigitBits) - 1;
  const std::size_t intCount = aItems.size();
  if (intCount < 2) return true;
  // Every pass's digit counts in one read.
  std::vector<std::array<std::size_t, kDigitMask + 1>> aStart(kPasses);
  for (const T& r : aItems) {
    const auto intKey = static_cast<std::uint32_t>(fnKey(r));
    for (int p = 0; p < kPasses; ++p) ++aStart[p][(intKey >> (p * kDigitBits)) & kDigitMask];
  }
  std::vector<T> aSorted(intCount);
  const auto intFirstKey = static_cast<std::uint32_t>(fnKey(aItems[0]));
  for (int p = 0; p < kPasses; ++p) {
    const int intShift = p * kDigitBits;
    // A digit that all keys share leaves the order as it is.
    if (aStart[p][(intFirstKey >> intShift) & kDigitMask] == intCount) continue;
    std::size_t intSum = 0;
    for (std::size_t& intStart : aStart[p]) intSum += std::exchange(intStart, intSum);
    for (T& r : aItems) aSorted[aStart[p][(static_cast<std::uint32_t>(fnKey(r)) >> intShift) & kDigitMask]++] = std::move(r);
    aItems.swap(aSorted);
  }
  for (std::size_t k = 1; k < intCount; ++k) {
    if (static_cast<std::uint32_t>(fnKey(aItems[k - 1])) == static_cast<std::uint32_t>(fnKey(aItems[k]))) return false;
  }
  return true;
}

}  // namespace zelto
