#pragma once
// Putting up to 65,535 catalogue entries in address order in linear time. The
// catalogue lies in name order, so its addresses come scattered; a comparison sort of
// a full card's entries costs several times what reading the catalogue does.

#include <algorithm>
#include <bit>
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
  const std::size_t intCount = aItems.size();
  if (intCount < 2) return true;
  // The keys are sorted as their distance from the lowest, less the low bits that they
  // all share: a card's addresses lie a sector apart or more and span less than the
  // card, so two passes of up to 12 bits mostly do where 32 bits would take three.
  const auto intFirstKey = static_cast<std::uint32_t>(fnKey(aItems[0]));
  std::uint32_t intLowest = intFirstKey, intHighest = intFirstKey, intDiffering = 0;
  for (const T& r : aItems) {
    const auto intKey = static_cast<std::uint32_t>(fnKey(r));
    intLowest = std::min(intLowest, intKey);
    intHighest = std::max(intHighest, intKey);
    intDiffering |= intKey - intFirstKey;
  }
  if (intDiffering == 0) return false;  // every key is the same
  const int intShift = std::countr_zero(intDiffering);
  const int intBits = std::bit_width((intHighest - intLowest) >> intShift);
  const int intPasses = (intBits + 11) / 12;
  const int intDigitBits = (intBits + intPasses - 1) / intPasses;
  const std::uint32_t intDigitMask = (1u << intDigitBits) - 1;
  auto Digit = [&](const T& r, int intPass) {
    const std::uint32_t intKey = (static_cast<std::uint32_t>(fnKey(r)) - intLowest) >> intShift;
    return (intKey >> (intPass * intDigitBits)) & intDigitMask;
  };
  // Every pass's digit counts in one read.
  std::vector<std::size_t> aStart(static_cast<std::size_t>(intPasses) << intDigitBits);
  for (const T& r : aItems)
    for (int p = 0; p < intPasses; ++p) ++aStart[(static_cast<std::size_t>(p) << intDigitBits) + Digit(r, p)];
  std::vector<T> aSorted(intCount);
  for (int p = 0; p < intPasses; ++p) {
    std::size_t* const pStart = aStart.data() + (static_cast<std::size_t>(p) << intDigitBits);
    // A digit that all keys share leaves the order as it is.
    if (pStart[Digit(aItems[0], p)] == intCount) continue;
    std::size_t intSum = 0;
    for (std::size_t d = 0; d <= intDigitMask; ++d) intSum += std::exchange(pStart[d], intSum);
    for (T& r : aItems) aSorted[pStart[Digit(r, p)]++] = std::move(r);
    aItems.swap(aSorted);
  }
  for (std::size_t k = 1; k < intCount; ++k) {
    if (static_cast<std::uint32_t>(fnKey(aItems[k - 1])) == static_cast<std::uint32_t>(fnKey(aItems[k]))) return false;
  }
  return true;
}

}  // namespace zelto
