#pragma once
// Object data for the store's property and crash tests: random bytes, small DFS
// sides that squash and expand, what the card keeps of them, and the store's
// catalogue as raw entries to compare with what the card lists.

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "core/card/Zelto.h"
#include "core/commands/SquashExpand.h"
#include "core/formats/AcornDFS.h"
#include "fakes/CardChecker.h"
#include "formats/FormatFixtures.h"

namespace cardobjects {

using TBytes = std::vector<std::uint8_t>;

inline TBytes RandomBytes(std::mt19937& rng, std::size_t n) {
  TBytes a(n);
  for (auto& b : a) b = static_cast<std::uint8_t>(rng());
  return a;
}

// A DFS side of intSectors sectors whose one file ends in sector intLastUsed; every
// byte behind the catalogue is random.
inline TBytes MakeDisc(std::mt19937& rng, std::uint16_t intSectors, std::uint16_t intLastUsed) {
  TBytes a = fixtures::MakeDFSSide(intSectors);
  for (std::size_t i = 512; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(rng());
  fixtures::SetDFSTitle(a, "DISC");
  fixtures::AddDFSFile(a, {.strName = "DATA", .intLength = std::uint32_t{intLastUsed - 1u} * 256u, .intSector = 2});
  return a;
}

// What the card keeps of an object: its bytes, zero-filled to whole 512-byte sectors.
inline TBytes Stored(TBytes a) {
  a.resize((a.size() + 511) / 512 * 512, 0);
  return a;
}

// What the card should keep of a stored DFS object after the conversion: unchanged
// when it holds no DFS side.
inline TBytes Converted(const TBytes& aStored, TDiscConversion conversion) {
  TAcornDFSDiscObject objDisc;
  if (!objDisc.AddDiscSide(aStored)) return aStored;
  TBytes a = aStored;
  std::uint32_t intLength = zelto::DiscLengthWithoutRounding(static_cast<std::uint32_t>(a.size()),
                                                             objDisc.aDiscSides().front().intSideLength(), 512);
  if (conversion == TDiscConversion::Squash)
    TAcornDFSDiscObject::SquashDisc(a, intLength);
  else
    TAcornDFSDiscObject::ExpandDisc(a, intLength);
  return Stored(a);
}

using TRawEntry = std::array<std::uint8_t, 64>;

inline std::vector<TRawEntry> StoreListing(const TZelto& z) {
  std::vector<TRawEntry> a;
  for (const auto* p : z.aCatalogue()) {
    TRawEntry r;
    std::memcpy(r.data(), p, 64);
    a.push_back(r);
  }
  return a;
}

inline std::vector<TRawEntry> CardListing(const std::vector<std::uint8_t>& aCard) {
  std::vector<TRawEntry> a;
  for (const auto& e : cardcheck::ListCard(aCard).aEntries) a.push_back(e.aRaw);
  return a;
}

}  // namespace cardobjects
