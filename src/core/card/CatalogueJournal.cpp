#include "core/card/CatalogueJournal.h"

#include <algorithm>
#include <cstring>

namespace zelto::journal {

namespace {

constexpr char kMarkSignature[8] = {'Z', 'e', 'l', 't', 'o', 'J', 'n', 'l'};
constexpr std::uint32_t kMarkVersion = 2;
// Mark layout: signature, version, journal address and length, region start and
// length, sector size, journal checksum, catalogue area length, 4 zero bytes, area
// checksum, then a checksum of all that.
constexpr std::size_t kMarkFields = 56;
constexpr std::size_t kMarkSize = 64;
constexpr std::uint64_t kChecksumStart = 14695981039346656037ULL;

// FNV-1a: enough to tell a journal that was fully written from anything else.
std::uint64_t Checksum(const std::uint8_t* p, std::size_t n, std::uint64_t h = kChecksumStart) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ULL;
  }
  return h;
}

// The catalogue area without the region: what the journal's write leaves alone.
std::uint64_t AreaChecksum(const std::uint8_t* pArea, std::size_t intAreaLength, std::size_t intRegionStart,
                           std::size_t intRegionLength) {
  const std::size_t intRegionEnd = intRegionStart + intRegionLength;
  return Checksum(pArea + intRegionEnd, intAreaLength - intRegionEnd, Checksum(pArea, intRegionStart));
}

std::size_t WholeSectors(std::size_t n, std::size_t intSector) { return (n + intSector - 1) / intSector * intSector; }

std::size_t ChecksumsLength(std::size_t intRegionLength, std::size_t intSector) {
  return WholeSectors(intRegionLength / intSector * sizeof(std::uint64_t), intSector);
}

template <typename T>
void Put(std::uint8_t* p, std::size_t at, T v) {
  std::memcpy(p + at, &v, sizeof v);
}

template <typename T>
T Get(const std::uint8_t* p, std::size_t at) {
  T v;
  std::memcpy(&v, p + at, sizeof v);
  return v;
}

}  // namespace

std::size_t JournalLength(std::size_t intRegionLength, std::size_t intSector) {
  return intSector + ChecksumsLength(intRegionLength, intSector) + intRegionLength;
}

std::vector<std::uint8_t> BuildJournal(const std::uint8_t* pOld, const std::uint8_t* pNew, std::size_t intLength,
                                       const std::vector<std::uint8_t>& aMarkBefore, std::size_t intSector) {
  std::vector<std::uint8_t> aJournal(JournalLength(intLength, intSector), 0);
  std::memcpy(aJournal.data(), aMarkBefore.data(), std::min(aMarkBefore.size(), intSector));
  for (std::size_t k = 0; k < intLength / intSector; ++k) {
    Put(aJournal.data(), intSector + k * sizeof(std::uint64_t), Checksum(pOld + k * intSector, intSector));
  }
  std::memcpy(aJournal.data() + intSector + ChecksumsLength(intLength, intSector), pNew, intLength);
  return aJournal;
}

std::vector<std::uint8_t> BuildMark(std::uint32_t intJournalAt, const std::vector<std::uint8_t>& aJournal,
                                    std::uint32_t intRegionStart, std::uint32_t intRegionLength,
                                    const std::uint8_t* pArea, std::uint32_t intAreaLength, std::size_t intSector) {
  std::vector<std::uint8_t> aMark(intSector, 0);
  std::uint8_t* p = aMark.data();
  std::memcpy(p, kMarkSignature, sizeof kMarkSignature);
  Put(p, 8, kMarkVersion);
  Put(p, 12, intJournalAt);
  Put(p, 16, static_cast<std::uint32_t>(aJournal.size()));
  Put(p, 20, intRegionStart);
  Put(p, 24, intRegionLength);
  Put(p, 28, static_cast<std::uint32_t>(intSector));
  Put(p, 32, Checksum(aJournal.data(), aJournal.size()));
  Put(p, 40, intAreaLength);
  Put(p, 48, AreaChecksum(pArea, intAreaLength, intRegionStart, intRegionLength));
  Put(p, kMarkFields, Checksum(p, kMarkFields));
  return aMark;
}

bool ReadMark(const std::uint8_t* pSector, std::size_t intSector, std::int64_t intLimit, TRMark& rMark) {
  if (intSector < kMarkSize || std::memcmp(pSector, kMarkSignature, sizeof kMarkSignature) != 0) return false;
  if (Get<std::uint64_t>(pSector, kMarkFields) != Checksum(pSector, kMarkFields)) return false;
  if (Get<std::uint32_t>(pSector, 8) != kMarkVersion || Get<std::uint32_t>(pSector, 28) != intSector) return false;
  rMark.intJournalAt = Get<std::uint32_t>(pSector, 12);
  rMark.intJournalLength = Get<std::uint32_t>(pSector, 16);
  rMark.intRegionStart = Get<std::uint32_t>(pSector, 20);
  rMark.intRegionLength = Get<std::uint32_t>(pSector, 24);
  rMark.intChecksum = Get<std::uint64_t>(pSector, 32);
  rMark.intAreaLength = Get<std::uint32_t>(pSector, 40);
  rMark.intAreaChecksum = Get<std::uint64_t>(pSector, 48);
  const std::int64_t intRegionEnd = std::int64_t{rMark.intRegionStart} + rMark.intRegionLength;
  return rMark.intRegionLength != 0 && rMark.intRegionStart % intSector == 0 &&
         rMark.intRegionLength % intSector == 0 && rMark.intJournalAt % intSector == 0 &&
         rMark.intAreaLength % intSector == 0 && intRegionEnd <= rMark.intAreaLength &&
         rMark.intJournalLength == JournalLength(rMark.intRegionLength, intSector) &&
         rMark.intAreaLength <= rMark.intJournalAt &&
         std::int64_t{rMark.intJournalAt} + rMark.intJournalLength <= intLimit;
}

bool JournalIntact(const TRMark& rMark, const std::vector<std::uint8_t>& aJournal) {
  return aJournal.size() == rMark.intJournalLength && Checksum(aJournal.data(), aJournal.size()) == rMark.intChecksum;
}

bool JournalApplies(const TRMark& rMark, const std::vector<std::uint8_t>& aJournal, const std::uint8_t* pAreaNow,
                    std::size_t intSector) {
  if (!JournalIntact(rMark, aJournal)) return false;
  if (AreaChecksum(pAreaNow, rMark.intAreaLength, rMark.intRegionStart, rMark.intRegionLength) !=
      rMark.intAreaChecksum) {
    return false;
  }
  const std::uint8_t* pNew = NewBytes(rMark, aJournal);
  const std::uint8_t* pRegionNow = pAreaNow + rMark.intRegionStart;
  for (std::size_t k = 0; k < rMark.intRegionLength / intSector; ++k) {
    const std::uint8_t* pNow = pRegionNow + k * intSector;
    const bool lOld =
        Get<std::uint64_t>(aJournal.data(), intSector + k * sizeof(std::uint64_t)) == Checksum(pNow, intSector);
    if (!lOld && std::memcmp(pNow, pNew + k * intSector, intSector) != 0) return false;
  }
  return true;
}

const std::uint8_t* NewBytes(const TRMark& rMark, const std::vector<std::uint8_t>& aJournal) {
  return aJournal.data() + aJournal.size() - rMark.intRegionLength;
}

std::vector<std::uint8_t> MarkSectorBefore(const std::vector<std::uint8_t>& aJournal, std::size_t intSector) {
  return {aJournal.begin(), aJournal.begin() + static_cast<std::ptrdiff_t>(intSector)};
}

}  // namespace zelto::journal
