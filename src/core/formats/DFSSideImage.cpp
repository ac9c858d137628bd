/*
 * Keeps one DFS side in two forms at once: its raw bytes in FaBytes and its files as a list in
 * FaFiles. Parse builds the list from the catalogue; the methods that change files alter the list
 * and then call WriteCatalogue, which rebuilds the entries in the bytes from it. Title, boot
 * option and cycle count live in the bytes alone. FindRun picks the place for AddFile, and Compact
 * joins scattered free sectors, which helps when AddFile answers Fragmented. CountWrite stands
 * apart: no other method moves the cycle count.
 */
#include "core/formats/DFSSideImage.h"

#include <algorithm>
#include <cstring>

#include "core/common/TextCompare.h"

namespace {

constexpr std::size_t kCatalogueBytes = 1024;
// Eight header bytes and 31 entries of 8 bytes make 256, so names and addresses fill one sector
// each.
constexpr std::size_t kFilesPerCatalogue = 31;
constexpr std::uint16_t kFullSideSectors = 800;

std::uint32_t SectorsTaken(const TRDFSFile& r) { return r.intSectors(); }

// Bits 16 and 17 of an address as the catalogue keeps them: a full 0xFFxxxx (or
// 0xFFFFxxxx) address, the I/O processor's, keeps both set.
std::uint32_t HighBits(std::uint32_t intAddress) {
  // Everything from 0xFF0000 up counts as an I/O address, so 0x01000000 gives 3 as well, where the
  // shift below would give 0.
  if (intAddress >= 0xFF0000) return 3;
  return (intAddress >> 16) & 3;
}

std::uint8_t NextCycle(std::uint8_t intCycle) {
  // The cycle counts writes in packed BCD: 09 is followed by 10, 99 by 00.
  int intLow = intCycle & 0x0F;
  int intHigh = intCycle >> 4;
  // A byte that is no valid BCD, such as 0x0A, simply goes up by one in binary.
  if (intLow > 9 || intHigh > 9) return static_cast<std::uint8_t>(intCycle + 1);
  // The low digit carries into the high one, which wraps without a further carry: 0x19 becomes
  // 0x20, 0x99 becomes 0x00.
  if (++intLow == 10) {
    intLow = 0;
    intHigh = (intHigh + 1) % 10;
  }
  return static_cast<std::uint8_t>(intHigh << 4 | intLow);
}

bool IsNameCharacter(char c) {
  // Taken as unsigned, bytes from 128 up fail the upper limit whether or not char is signed.
  const auto u = static_cast<unsigned char>(c);
  return u > 32 && u < 127 && std::strchr(".:*#\"", c) == nullptr;
}

}  // namespace

std::optional<TDFSSideImage> TDFSSideImage::Parse(const std::vector<std::uint8_t>& aSide) {
  // A copy padded to 1024 bytes lets the fixed offsets below be read however short aSide is.
  std::vector<std::uint8_t> a(aSide.begin(), aSide.begin() + std::min(aSide.size(), kCatalogueBytes));
  a.resize(kCatalogueBytes, 0);
  if (a[0] != 0 && (a[0] < 32 || a[0] > 127)) return std::nullopt;
  TDFSSideImage r;
  r.FintSectors = static_cast<std::uint16_t>(((a[262] & 3) << 8) | a[263]);
  // The catalogue itself needs two sectors. Byte 261 holds the file count times 8, so its low
  // three bits must be clear.
  if (r.FintSectors < 2 || r.FintSectors > kFullSideSectors || (a[261] & 7) != 0) return std::nullopt;
  r.FlWatford = std::all_of(a.begin() + 512, a.begin() + 520, [](std::uint8_t b) { return b == 0xAA; });
  // Entry k is split over two sectors: name and directory in one, addresses, length and start
  // sector at the same place in the next.
  const auto ReadEntries = [&](std::size_t intNames, std::size_t intAddresses, std::size_t intCount, int intCat) {
    for (std::size_t k = 0; k < std::min(intCount, kFilesPerCatalogue); ++k) {
      const std::size_t n = intNames + 8 * k;
      const std::size_t d = intAddresses + 8 * k;
      // This byte holds the top two bits of four values, from bit 0 up: sector, load, length,
      // exec. 0xCE gives sector 2, load 3, length 0, exec 3; with 0x10 in the last byte the file
      // starts at sector 0x210 = 528.
      const std::uint8_t intMixed = a[d + 6];
      TRDFSFile f;
      for (std::size_t i = 0; i < 7 && a[n + i] != 0; ++i) f.strName += static_cast<char>(a[n + i] & 0x7F);
      while (!f.strName.empty() && f.strName.back() == ' ') f.strName.pop_back();
      f.chDir = static_cast<char>(a[n + 7] & 0x7F);
      f.lLocked = (a[n + 7] & 0x80) != 0;
      f.intLoad = static_cast<std::uint32_t>(a[d] | a[d + 1] << 8 | ((intMixed >> 2) & 3) << 16);
      f.intExec = static_cast<std::uint32_t>(a[d + 2] | a[d + 3] << 8 | ((intMixed >> 6) & 3) << 16);
      f.intLength = static_cast<std::uint32_t>(a[d + 4] | a[d + 5] << 8 | ((intMixed >> 4) & 3) << 16);
      f.intSector = static_cast<std::uint16_t>((intMixed & 3) << 8 | a[d + 7]);
      f.intCatalogue = intCat;
      r.FaFiles.push_back(f);
    }
  };
  ReadEntries(8, 264, a[261] >> 3, 0);
  if (r.FlWatford) ReadEntries(520, 776, a[773] >> 3, 1);
  r.FaBytes = aSide;
  // The side takes the length its catalogue states: bytes behind it are dropped, a short image is
  // padded.
  r.FaBytes.resize(std::size_t{r.FintSectors} * kSectorSize, 0);
  // As the catalogue reader: a last file that ends one sector past the side still passes.
  if (r.intLastUsedSector() > r.FintSectors) return std::nullopt;
  return r;
}

// The fields and the 0xAA marker are set before SetTitle, because its call to WriteCatalogue
// stores the sector count and the empty entries from them. intSectors must be at least 2, or 4
// with lWatford, to hold the catalogue.
TDFSSideImage TDFSSideImage::NewSide(const std::string& strTitle, std::uint16_t intSectors, bool lWatford) {
  TDFSSideImage r;
  r.FintSectors = intSectors;
  r.FlWatford = lWatford;
  r.FaBytes.assign(std::size_t{intSectors} * kSectorSize, 0);
  if (lWatford) std::fill(r.FaBytes.begin() + 512, r.FaBytes.begin() + 520, std::uint8_t{0xAA});
  r.SetTitle(strTitle);
  return r;
}

std::string TDFSSideImage::strTitle() const {
  std::string str;
  for (std::size_t i = 0; i < 12; ++i) {
    // The title is split: characters 0 to 7 open sector 0, characters 8 to 11 open sector 1 at
    // byte 256.
    const std::uint8_t b = FaBytes[i < 8 ? i : 256 + i - 8];
    if (b == 0) break;
    str += static_cast<char>(b);
  }
  while (!str.empty() && static_cast<unsigned char>(str.back()) <= ' ') str.pop_back();
  return str;
}

std::uint16_t TDFSSideImage::intLastUsedSector() const {
  // With no files the answer is the catalogue's own last sector, 1 or 3.
  std::uint32_t intLast = intFirstDataSector() - 1u;
  for (const TRDFSFile& r : FaFiles) intLast = std::max(intLast, r.intSector + SectorsTaken(r) - 1);
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(intLast, 0xFFFF));
}

std::uint32_t TDFSSideImage::intFreeSectors() const {
  std::uint32_t intUsed = intFirstDataSector();
  for (const TRDFSFile& r : FaFiles) intUsed += SectorsTaken(r);
  // The sum ignores where files lie, so the free sectors may be scattered. Files that overlap are
  // counted twice; the test keeps the subtraction from wrapping below zero.
  return intUsed >= FintSectors ? 0 : FintSectors - intUsed;
}

int TDFSSideImage::FindFile(const std::string& strText) const {
  char chDir = '$';
  std::string strName;
  if (!zelto::ParseDFSName(strText, chDir, strName)) return -1;
  // The first match wins, and a name given without a directory is looked for in $ alone.
  for (std::size_t i = 0; i < FaFiles.size(); ++i)
    if (zelto::SameText(std::string(1, FaFiles[i].chDir), std::string(1, chDir)) &&
        zelto::SameText(FaFiles[i].strName, strName))
      return static_cast<int>(i);
  return -1;
}

std::vector<std::uint8_t> TDFSSideImage::ReadFile(std::size_t intIndex) const {
  const TRDFSFile& r = FaFiles.at(intIndex);
  std::vector<std::uint8_t> a(r.intLength, 0);
  const std::size_t intFrom = std::size_t{r.intSector} * kSectorSize;
  // A file that starts past the end stays all zero, and the subtraction inside cannot wrap.
  if (intFrom < FaBytes.size())
    std::memcpy(a.data(), FaBytes.data() + intFrom, std::min<std::size_t>(a.size(), FaBytes.size() - intFrom));
  return a;
}

std::optional<std::uint16_t> TDFSSideImage::FindRun(std::uint32_t intLength) const {
  // An empty file still takes one sector, in step with TRDFSFile::intSectors; 257 bytes take two.
  const std::uint32_t intNeeded = intLength == 0 ? 1 : (intLength + 255) / 256;
  const std::uint32_t intAfterLast = intLastUsedSector() + 1u;
  if (intAfterLast + intNeeded <= FintSectors) return static_cast<std::uint16_t>(intAfterLast);
  // The gaps between files, smallest first that fits.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> aUsed;
  for (const TRDFSFile& r : FaFiles) aUsed.emplace_back(r.intSector, r.intSector + SectorsTaken(r));
  std::sort(aUsed.begin(), aUsed.end());
  std::optional<std::uint16_t> best;
  std::uint32_t intBestSize = 0;
  std::uint32_t intFree = intFirstDataSector();
  // intFree is the first sector behind everything seen so far. With files in 2 to 4 and 8 to 9,
  // the second pass finds the gap 5 to 7, three sectors. Among equal gaps the lowest wins.
  for (const auto& [intBegin, intEnd] : aUsed) {
    if (intBegin > intFree && intBegin - intFree >= intNeeded && (!best || intBegin - intFree < intBestSize)) {
      best = static_cast<std::uint16_t>(intFree);
      intBestSize = intBegin - intFree;
    }
    // The maximum keeps a file lying within an earlier one from pulling the mark back.
    intFree = std::max(intFree, intEnd);
  }
  return best;
}

TDFSPlaceResult TDFSSideImage::AddFile(const TRDFSFile& rFile, const std::vector<std::uint8_t>& aData,
                                       std::uint32_t& intMissingBytes) {
  intMissingBytes = 0;
  // All refusals come before the first change to bytes or list, which is what leaves the side
  // untouched on failure.
  if (FaFiles.size() >= intMaxFiles()) return TDFSPlaceResult::CatalogueFull;
  const std::uint32_t intNeeded = static_cast<std::uint32_t>(aData.empty() ? 1 : (aData.size() + 255) / 256);
  const std::optional<std::uint16_t> intAt = FindRun(static_cast<std::uint32_t>(aData.size()));
  if (!intAt) {
    const std::uint32_t intFree = intFreeSectors();
    // Enough sectors are free in total but not in one run, so compacting may make room.
    if (intFree >= intNeeded) return TDFSPlaceResult::Fragmented;
    // Counted in whole sectors: 5 needed with 3 free gives 512 bytes.
    intMissingBytes = (intNeeded - intFree) * kSectorSize;
    return TDFSPlaceResult::NoRoom;
  }
  TRDFSFile r = rFile;
  r.intLength = static_cast<std::uint32_t>(aData.size());
  r.intSector = *intAt;
  std::size_t intInFirst = 0;
  // Deleting can open a slot in either catalogue, so the first one is counted afresh and filled
  // before the second.
  for (const TRDFSFile& f : FaFiles) intInFirst += f.intCatalogue == 0 ? 1 : 0;
  r.intCatalogue = intInFirst < kFilesPerCatalogue ? 0 : 1;
  if (!aData.empty()) std::memcpy(FaBytes.data() + std::size_t{*intAt} * kSectorSize, aData.data(), aData.size());
  // The rest of the last sector is zero, not what a deleted file left there.
  const std::size_t intEnd = (std::size_t{*intAt} + intNeeded) * kSectorSize;
  std::fill(FaBytes.begin() + static_cast<std::ptrdiff_t>(std::size_t{*intAt} * kSectorSize + aData.size()),
            FaBytes.begin() + static_cast<std::ptrdiff_t>(intEnd), std::uint8_t{0});
  FaFiles.push_back(r);
  WriteCatalogue();
  return TDFSPlaceResult::Placed;
}

void TDFSSideImage::Compact() {
  std::vector<std::size_t> aOrder(FaFiles.size());
  for (std::size_t i = 0; i < aOrder.size(); ++i) aOrder[i] = i;
  // Files must be moved in rising order of sector; otherwise one moved down could overwrite
  // another still waiting.
  std::sort(aOrder.begin(), aOrder.end(), [&](std::size_t a, std::size_t b) {
    return FaFiles[a].intSector < FaFiles[b].intSector;
  });
  std::uint32_t intNext = intFirstDataSector();
  for (const std::size_t i : aOrder) {
    TRDFSFile& r = FaFiles[i];
    // A file that starts inside the catalogue (Watford's guard of its second one) stays.
    if (r.intSector < intNext) {
      intNext = std::max(intNext, r.intSector + SectorsTaken(r));
      continue;
    }
    const std::size_t intBytes = std::size_t{SectorsTaken(r)} * kSectorSize;
    const std::size_t intFrom = std::size_t{r.intSector} * kSectorSize;
    const std::size_t intTo = std::size_t{intNext} * kSectorSize;
    // Moving down never overtakes the source: memmove keeps overlapping runs whole.
    std::memmove(FaBytes.data() + intTo, FaBytes.data() + intFrom,
                 std::min(intBytes, FaBytes.size() - intFrom));
    r.intSector = static_cast<std::uint16_t>(intNext);
    intNext += SectorsTaken(r);
  }
  // Clears what the moved files left behind, from the first free sector to the end of the side.
  std::fill(FaBytes.begin() + static_cast<std::ptrdiff_t>(std::size_t{intNext} * kSectorSize), FaBytes.end(),
            std::uint8_t{0});
  WriteCatalogue();
}

void TDFSSideImage::SetSectorCount(std::uint16_t intSectors) {
  // A side whose last used sector is 120 cannot go below 121 sectors. The limit of 800 is applied
  // last and so wins over the lower bound.
  intSectors = std::min<std::uint16_t>(std::max<std::uint16_t>(intSectors, intLastUsedSector() + 1u), kFullSideSectors);
  FintSectors = intSectors;
  FaBytes.resize(std::size_t{intSectors} * kSectorSize, 0);
  WriteCatalogue();
}

void TDFSSideImage::DeleteFile(std::size_t intIndex) {
  // The file's data bytes stay where they are; its sectors merely count as free. Indexes above
  // intIndex drop by one, so those held by a caller must be looked up again.
  FaFiles.erase(FaFiles.begin() + static_cast<std::ptrdiff_t>(intIndex));
  WriteCatalogue();
}

void TDFSSideImage::RenameFile(std::size_t intIndex, char chDir, const std::string& strName) {
  FaFiles.at(intIndex).chDir = chDir;
  // The name is stored unchecked and must already be valid, as ParseDFSName gives it; the
  // catalogue has room for 7 characters.
  FaFiles.at(intIndex).strName = strName;
  WriteCatalogue();
}

void TDFSSideImage::SetLocked(std::size_t intIndex, bool lLocked) {
  FaFiles.at(intIndex).lLocked = lLocked;
  WriteCatalogue();
}

void TDFSSideImage::SetTitle(const std::string& strTitle) {
  for (std::size_t i = 0; i < 12; ++i) {
    // A longer title is cut at 12 characters, a shorter one filled with zeros, which is where
    // strTitle stops reading.
    const std::uint8_t b = i < strTitle.size() ? static_cast<std::uint8_t>(strTitle[i]) : 0;
    FaBytes[i < 8 ? i : 256 + i - 8] = b;
  }
  WriteCatalogue();
}

void TDFSSideImage::SetBootOption(std::uint8_t intOption) {
  // Byte 262 is shared: bits 4 and 5 hold the option, bits 0 and 1 the top of the sector count.
  // Option 3 on an 800-sector side gives 0x33.
  FaBytes[262] = static_cast<std::uint8_t>((FaBytes[262] & ~0x30) | ((intOption & 3) << 4));
  WriteCatalogue();
}

void TDFSSideImage::CountWrite() { FaBytes[260] = NextCycle(FaBytes[260]); }

void TDFSSideImage::WriteCatalogue() {
  FaBytes[262] = static_cast<std::uint8_t>((FaBytes[262] & 0xFC) | ((FintSectors >> 8) & 3));
  FaBytes[263] = static_cast<std::uint8_t>(FintSectors & 0xFF);
  for (int intCat = 0; intCat < (FlWatford ? 2 : 1); ++intCat) {
    const std::size_t intNames = intCat == 0 ? 8 : 520;
    const std::size_t intAddresses = intCat == 0 ? 264 : 776;
    std::vector<const TRDFSFile*> aCat;
    for (const TRDFSFile& r : FaFiles)
      if (r.intCatalogue == intCat) aCat.push_back(&r);
    // The DFS keeps its entries in falling order of start sector and relies on it.
    std::stable_sort(aCat.begin(), aCat.end(),
                     [](const TRDFSFile* a, const TRDFSFile* b) { return a->intSector > b->intSector; });
    // Both blocks are cleared first, so a deleted file leaves no stale entry behind the remaining
    // ones.
    std::fill(FaBytes.begin() + static_cast<std::ptrdiff_t>(intNames),
              FaBytes.begin() + static_cast<std::ptrdiff_t>(intNames + 8 * kFilesPerCatalogue), std::uint8_t{0});
    std::fill(FaBytes.begin() + static_cast<std::ptrdiff_t>(intAddresses),
              FaBytes.begin() + static_cast<std::ptrdiff_t>(intAddresses + 8 * kFilesPerCatalogue), std::uint8_t{0});
    for (std::size_t k = 0; k < aCat.size(); ++k) {
      const TRDFSFile& r = *aCat[k];
      std::uint8_t* n = FaBytes.data() + intNames + 8 * k;
      std::uint8_t* d = FaBytes.data() + intAddresses + 8 * k;
      // Names are padded with spaces here, which Parse strips again.
      for (std::size_t i = 0; i < 7; ++i) n[i] = i < r.strName.size() ? static_cast<std::uint8_t>(r.strName[i]) : ' ';
      n[7] = static_cast<std::uint8_t>((r.chDir & 0x7F) | (r.lLocked ? 0x80 : 0));
      d[0] = static_cast<std::uint8_t>(r.intLoad);
      d[1] = static_cast<std::uint8_t>(r.intLoad >> 8);
      d[2] = static_cast<std::uint8_t>(r.intExec);
      d[3] = static_cast<std::uint8_t>(r.intExec >> 8);
      d[4] = static_cast<std::uint8_t>(r.intLength);
      d[5] = static_cast<std::uint8_t>(r.intLength >> 8);
      // The reverse of the unpacking in Parse. A load address of 0xFFFF1900 is read back as
      // 0x31900, and HighBits gives 3 for both, so rewriting an entry does not change it.
      d[6] = static_cast<std::uint8_t>(HighBits(r.intExec) << 6 | ((r.intLength >> 16) & 3) << 4 |
                                       HighBits(r.intLoad) << 2 | ((r.intSector >> 8) & 3));
      d[7] = static_cast<std::uint8_t>(r.intSector);
    }
    // The count is stored times 8; 31 files give 248, which still fits the byte.
    FaBytes[intCat == 0 ? 261 : 773] = static_cast<std::uint8_t>(aCat.size() * 8);
  }
}

bool zelto::ParseDFSName(const std::string& strText, char& chDir, std::string& strName) {
  std::string str = strText;
  chDir = '$';
  // "A.PROG" gives directory A and name PROG, while "A." fails below on its empty name. On failure
  // strName is left alone, but chDir may already have changed.
  if (str.size() >= 2 && str[1] == '.') {
    chDir = str[0];
    str = str.substr(2);
    if (!IsNameCharacter(chDir)) return false;
  }
  if (str.empty() || str.size() > 7) return false;
  if (!std::all_of(str.begin(), str.end(), IsNameCharacter)) return false;
  strName = str;
  return true;
}

std::string zelto::CleanDFSName(const std::string& strPCName) {
  std::string str = strPCName;
  const std::size_t intDot = str.rfind('.');
  // A dot in first place is no extension: ".profile" becomes "_profil", while "my.game.ssd"
  // becomes "my_game".
  if (intDot != std::string::npos && intDot > 0) str = str.substr(0, intDot);
  for (char& c : str)
    if (!IsNameCharacter(c)) c = '_';
  if (str.size() > 7) str.resize(7);
  // Reached only for an empty input, since the cut above leaves at least one character.
  if (str.empty()) str = "FILE";
  return str;
}
