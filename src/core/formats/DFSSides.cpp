#include "core/formats/DFSSides.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zelto {

namespace {
// A side's catalogue: sectors 0 and 1.
constexpr std::uint32_t kCatalogueSectorsBytes = 2 * TAcornDFSDiscObject::kSectorSize;
}  // namespace

std::vector<TRDFSObjectSide> DFSObjectSides(std::uint32_t intObjectSize, const TDFSSideReader& fnRead) {
  std::vector<TRDFSObjectSide> aSides;
  std::uint64_t intOffset = 0;
  while (aSides.size() < TAcornDFSDiscObject::kMaxObjectSides && intOffset < intObjectSize) {
    std::array<std::uint8_t, TAcornDFSDiscObject::kCatalogueBytes> aBytes{};
    fnRead(static_cast<std::uint32_t>(intOffset), aBytes.data());
    // Bytes of the reader beyond the object's end are no part of the side.
    const std::uint64_t intLeft = intObjectSize - intOffset;
    if (intLeft < aBytes.size()) std::fill(aBytes.begin() + static_cast<std::ptrdiff_t>(intLeft), aBytes.end(), 0);
    TAcornDFSDiscObject objDisc;
    if (!objDisc.AddDiscSide(aBytes.data(), aBytes.size())) break;
    const TDFSDiscSide& rSide = objDisc.aDiscSides().front();
    if (!aSides.empty() && (intLeft < kCatalogueSectorsBytes || !rSide.lPlausibleCatalogue)) break;
    aSides.push_back({static_cast<std::uint32_t>(intOffset), rSide});
    intOffset += rSide.intSideLength();
  }
  return aSides;
}

std::vector<TRDFSObjectSide> DFSObjectSides(const std::vector<std::uint8_t>& aObject) {
  const auto intSize = static_cast<std::uint32_t>(std::min<std::size_t>(aObject.size(), 0xFFFFFFFFu));
  return DFSObjectSides(intSize, [&aObject](std::uint32_t intOffset, std::uint8_t* pBuffer) {
    if (intOffset >= aObject.size()) return;
    std::memcpy(pBuffer, aObject.data() + intOffset,
                std::min<std::size_t>(TAcornDFSDiscObject::kCatalogueBytes, aObject.size() - intOffset));
  });
}

std::uint32_t DFSSidesEnd(const std::vector<TRDFSObjectSide>& aSides, std::uint32_t intObjectSize) {
  if (aSides.empty()) return 0;
  const std::uint64_t intEnd = std::uint64_t{aSides.back().intOffset} + aSides.back().rSide.intSideLength();
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(intEnd, intObjectSize));
}

bool IsFiller(const std::uint8_t* pBytes, std::size_t intCount) {
  for (std::size_t intAt = 0; intAt < intCount; intAt += TAcornDFSDiscObject::kSectorSize) {
    const std::size_t intEnd = std::min<std::size_t>(intCount, intAt + TAcornDFSDiscObject::kSectorSize);
    if (!std::all_of(pBytes + intAt, pBytes + intEnd, [b = pBytes[intAt]](std::uint8_t c) { return c == b; }))
      return false;
  }
  return true;
}

bool ConversionCutsOnlyFiller(const std::vector<std::uint8_t>& aObject, bool lSquash) {
  const std::vector<TRDFSObjectSide> aSides = DFSObjectSides(aObject);
  if (aSides.empty()) return false;
  for (std::size_t i = 0; i < aSides.size(); ++i) {
    const TRDFSObjectSide& r = aSides[i];
    // A side runs to the next one; the last side's bytes run to the object's end.
    const std::size_t intEnd = i + 1 < aSides.size() ? aSides[i + 1].intOffset : aObject.size();
    const std::size_t intKept =
        lSquash ? (std::size_t{r.rSide.intDiscLastSectorUsed} + 1) * TAcornDFSDiscObject::kSectorSize
                : std::size_t{TAcornDFSDiscObject::kFullSideBytes};
    const std::size_t intKeptEnd = r.intOffset + intKept;
    if (intKeptEnd < intEnd && !IsFiller(aObject.data() + intKeptEnd, intEnd - intKeptEnd)) return false;
  }
  return true;
}

}  // namespace zelto
