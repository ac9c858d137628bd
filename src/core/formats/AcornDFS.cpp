/*
 * Decodes the catalogue sectors of a DFS disc side into a list of files with title, boot option
 * and sector count, judges whether the result is believable, and shortens or lengthens whole disc
 * objects held in memory. AddDiscSide does the decoding from a zero-padded copy, and what it
 * accepts is appended to FaDiscSides. Objects with several sides are divided by
 * zelto::DFSObjectSides. Squashing and expanding build a new buffer side by side, patch the sector
 * count in each changed side and replace the caller's buffer only at the end.
 */
#include "core/formats/AcornDFS.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/common/TextCompare.h"
#include "core/formats/DFSSides.h"

namespace {

using TCatalogueBytes = std::array<std::uint8_t, TAcornDFSDiscObject::kCatalogueBytes>;

// The first four sectors of a side; bytes behind a short image read as zero.
TCatalogueBytes CatalogueBytes(const std::uint8_t* pBuffer, std::size_t intLength) {
  // Zero-filling first lets the decoding below use fixed offsets without bounds checks, even for a
  // null or short buffer.
  TCatalogueBytes aBytes{};
  if (pBuffer != nullptr) std::memcpy(aBytes.data(), pBuffer, std::min(intLength, aBytes.size()));
  return aBytes;
}

// Little-endian: bytes 0x34 0x12 give 0x1234.
std::uint16_t Word(const TCatalogueBytes& a, std::size_t i) {
  return static_cast<std::uint16_t>(a[i] | (a[i + 1] << 8));
}

// A ten-bit count: the low two bits of byte 262 are its high part. With 0x01 there and 0x90 in
// byte 263 it is 256 + 144 = 400. The other bits of byte 262 hold the boot option among others and
// must be masked off.
std::uint16_t SectorCount(const TCatalogueBytes& a) {
  return static_cast<std::uint16_t>(((a[262] & 0x03) << 8) | a[263]);
}

// Characters up to the first zero byte of a fixed-size field.
std::string FieldText(const TCatalogueBytes& a, std::size_t intFrom, std::size_t intSize) {
  std::string str;
  for (std::size_t i = intFrom; i < intFrom + intSize && a[i] != 0; ++i) str += static_cast<char>(a[i]);
  return str;
}

// Leading and trailing spaces and control characters removed.
std::string Trimmed(const std::string& str) {
  // The cast matters where char is signed: without it bytes from 0x80 up would be negative and
  // count as blank.
  auto IsBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t intBegin = 0;
  std::size_t intEnd = str.size();
  while (intBegin < intEnd && IsBlank(str[intBegin])) ++intBegin;
  while (intEnd > intBegin && IsBlank(str[intEnd - 1])) --intEnd;
  return str.substr(intBegin, intEnd - intBegin);
}

// Sectors a file occupies: an empty file counts one.
std::uint32_t SectorsOf(const TAcornDFSCatEntry& r) {
  // 256 bytes take one sector, 257 take two. Zero is handled apart because the unsigned
  // subtraction would wrap round.
  return r.intFilelength == 0 ? 1 : (r.intFilelength - 1) / 256 + 1;
}

// Reads intCount entries whose names lie at intNames + 8k and addresses at intAddresses + 8k,
// appending them to the side and counting their sectors.
void ReadEntries(const TCatalogueBytes& a, std::size_t intNames, std::size_t intAddresses, std::size_t intCount,
                 TDFSDiscSide& rSide) {
  // intCount comes from a byte shifted right by three, so it is at most 31 and the last entry
  // still ends inside its sector: 8 + 8 * 31 = 256.
  for (std::size_t k = 0; k < intCount; ++k) {
    const std::size_t n = intNames + 8 * k;
    const std::size_t d = intAddresses + 8 * k;
    // One byte carries the high bits of four values: start sector in bits 0-1, load address in
    // 2-3, length in 4-5 and execution address in 6-7.
    const std::uint8_t intMixed = a[d + 6];
    TAcornDFSCatEntry rEntry;
    rEntry.strFilename = FieldText(a, n, 7);
    rEntry.strDirname = static_cast<char>(a[n + 7] & 0x7F);
    rEntry.lLocked = (a[n + 7] & 0x80) != 0;
    // Bits 4-5 become bits 16-17 of the length: a mixed byte of 0x10 with a low word of 0x0020
    // gives 65568 bytes.
    rEntry.intFilelength = std::uint32_t{Word(a, d + 4)} + ((intMixed >> 4) & 0x03u) * 65536u;
    // Any high bit set marks an I/O-processor address and is widened to 0xFFxxxx, so which of the
    // two bits was set is not kept.
    rEntry.intAddressLoad = Word(a, d) + ((intMixed & 0x0C) != 0 ? 0xFF0000u : 0u);
    rEntry.intAddressExec = Word(a, d + 2) + ((intMixed & 0xC0) != 0 ? 0xFF0000u : 0u);
    rEntry.intDiscSector = static_cast<std::uint16_t>((intMixed & 0x03) * 256 + a[d + 7]);
    const std::uint32_t intSectors = SectorsOf(rEntry);
    // A file of 257 bytes starting at sector 2 takes two sectors and ends at sector 3.
    const std::uint32_t intLast = rEntry.intDiscSector + intSectors - 1;
    rSide.intDiscLastSectorUsed =
        static_cast<std::uint16_t>(std::max<std::uint32_t>(rSide.intDiscLastSectorUsed, intLast));
    // A plain sum of file sizes, so unlike the last sector used it takes no account of gaps
    // between files.
    rSide.intDiscTotalsectorsInUse = static_cast<std::uint16_t>(rSide.intDiscTotalsectorsInUse + intSectors);
    rSide.aCatalogue.push_back(std::move(rEntry));
  }
}

bool IsPrintable(char c) { return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7E; }

bool AllPrintable(const std::string& str) { return std::all_of(str.begin(), str.end(), IsPrintable); }

// Files after the catalogue sectors and within the side, names printable. A name's
// bit 7 is an attribute in some filing systems, so it is not looked at.
bool PlausibleEntries(const TDFSDiscSide& rSide) {
  const std::uint32_t intFirstDataSector = rSide.lIsWatfordDFSCatalogue ? 4 : 2;
  // Each entry has to pass; a side without files passes too, which is why MendZeroSectorCount asks
  // for at least one file besides.
  return std::all_of(rSide.aCatalogue.begin(), rSide.aCatalogue.end(), [&](const TAcornDFSCatEntry& r) {
    const std::uint32_t intSectors = SectorsOf(r);
    const bool lNamePrintable = std::all_of(r.strFilename.begin(), r.strFilename.end(),
                                            [](char c) { return IsPrintable(static_cast<char>(c & 0x7F)); });
    // The end is exclusive: a file at sector 2 with three sectors needs a side of at least 5.
    return r.intDiscSector >= intFirstDataSector && r.intDiscSector + intSectors <= rSide.intDiscTotalsectors &&
           lNamePrintable && r.strDirname > ' ' && IsPrintable(r.strDirname);
  });
}

std::string SortKey(const TAcornDFSCatEntry& r) { return std::string(1, r.strDirname) + "." + r.strFilename; }

// Parses the side at the start of aBuffer, or fails; only a plausible side is converted.
bool ParseFirstSide(const std::vector<std::uint8_t>& aBuffer, TDFSDiscSide& rSide) {
  TAcornDFSDiscObject objDisc;
  // front() is valid here because AddDiscSide appends a side whenever it returns true. rSide is
  // left alone on failure.
  if (!objDisc.AddDiscSide(aBuffer) || !objDisc.aDiscSides().front().lPlausibleCatalogue) return false;
  rSide = objDisc.aDiscSides().front();
  return true;
}

// Keeps the upper six bits of byte 262, boot option included. The buffer must hold at least 264
// bytes, and a count above 1023 would lose its high bits.
void WriteSectorCount(std::vector<std::uint8_t>& aBuffer, std::uint32_t intSectors) {
  aBuffer[263] = static_cast<std::uint8_t>(intSectors % 256);
  aBuffer[262] = static_cast<std::uint8_t>((aBuffer[262] & 0xFC) | ((intSectors / 256) & 0x03));
}

}  // namespace

// Returns false, adding nothing, when the header cannot be a side's. True does not mean
// believable: a side with odd names or misplaced files is still added, with lPlausibleCatalogue
// false, and callers have to look at that flag.
bool TAcornDFSDiscObject::AddDiscSide(const std::uint8_t* pBuffer, std::size_t intLength) {
  const TCatalogueBytes a = CatalogueBytes(pBuffer, intLength);
  if (a[0] != 0 && (a[0] < 32 || a[0] > 127)) return false;

  TDFSDiscSide rSide;
  // The title is split over two sectors. Each half stops at its own zero byte, so a short first
  // half does not hide the second.
  const std::string strRawTitle = FieldText(a, 0, 8) + FieldText(a, 256, 4);
  rSide.strDiscTitle = Trimmed(strRawTitle);
  rSide.intDiscCycle = a[260];
  rSide.intDiscBootOption = static_cast<std::uint8_t>((a[262] >> 4) & 0x03);
  rSide.intDiscTotalsectors = SectorCount(a);
  rSide.lIsWatfordDFSCatalogue =
      std::all_of(a.begin() + 512, a.begin() + 520, [](std::uint8_t b) { return b == 0xAA; });
  // The file count is stored times eight, so low bits set in byte 261 mean this is no catalogue.
  // An all-zero buffer fails here with a sector count of 0.
  if (rSide.intDiscTotalsectors < 2 || rSide.intDiscTotalsectors > kFullSideSectors || (a[261] & 0x07) != 0)
    return false;

  // The catalogue's own sectors are counted before the entries are read, so a side without files
  // still has 2 or 4 sectors in use.
  rSide.intDiscTotalsectorsInUse = rSide.lIsWatfordDFSCatalogue ? 4 : 2;
  rSide.intDiscLastSectorUsed = rSide.lIsWatfordDFSCatalogue ? 3 : 1;
  ReadEntries(a, 8, 264, a[261] >> 3, rSide);
  if (rSide.lIsWatfordDFSCatalogue) ReadEntries(a, 520, 776, a[773] >> 3, rSide);
  if (rSide.intDiscLastSectorUsed > rSide.intDiscTotalsectors) return false;
  // Tests the untrimmed title, since trimming would hide control characters at its ends. It must
  // follow ReadEntries, which fills the entries it checks.
  rSide.lPlausibleCatalogue = AllPrintable(strRawTitle) && PlausibleEntries(rSide);

  // From here on the entries are in listing order, no longer in the order of the disc's catalogue.
  std::stable_sort(
      rSide.aCatalogue.begin(), rSide.aCatalogue.end(),
      [](const TAcornDFSCatEntry& x, const TAcornDFSCatEntry& y) { return zelto::TextLess(SortKey(x), SortKey(y)); });
  FaDiscSides.push_back(std::move(rSide));
  return true;
}

bool TAcornDFSDiscObject::AddDiscSide(const std::vector<std::uint8_t>& aImage, std::size_t intOffset) {
  if (intOffset >= aImage.size()) return AddDiscSide(nullptr, 0);
  return AddDiscSide(aImage.data() + intOffset, aImage.size() - intOffset);
}

// Appends the sides found to those already held and returns how many this call added.
std::size_t TAcornDFSDiscObject::AddObjectSides(std::uint32_t intObjectSize,
                                                const std::function<void(std::uint32_t, std::uint8_t*)>& fnRead) {
  const std::vector<zelto::TRDFSObjectSide> aSides = zelto::DFSObjectSides(intObjectSize, fnRead);
  for (const zelto::TRDFSObjectSide& r : aSides) FaDiscSides.push_back(r.rSide);
  return aSides.size();
}

std::size_t TAcornDFSDiscObject::AddObjectSides(const std::vector<std::uint8_t>& aObject) {
  return AddObjectSides(aObject, static_cast<std::uint32_t>(std::min<std::size_t>(aObject.size(), 0xFFFFFFFFu)));
}

// intObjectSize may exceed the bytes at hand: the copy is bounded by aObject, and a read starting
// behind it leaves the buffer as it was passed.
std::size_t TAcornDFSDiscObject::AddObjectSides(const std::vector<std::uint8_t>& aObject, std::uint32_t intObjectSize) {
  return AddObjectSides(intObjectSize, [&aObject](std::uint32_t intOffset, std::uint8_t* pBuffer) {
    if (intOffset >= aObject.size()) return;
    std::memcpy(pBuffer, aObject.data() + intOffset,
                std::min<std::size_t>(kCatalogueBytes, aObject.size() - intOffset));
  });
}

bool TAcornDFSDiscObject::IsPlausibleSide(const std::uint8_t* pBuffer, std::size_t intLength) {
  TAcornDFSDiscObject objDisc;
  return objDisc.AddDiscSide(pBuffer, intLength) && objDisc.aDiscSides().front().lPlausibleCatalogue;
}

bool TAcornDFSDiscObject::IsPlausibleSide(const std::vector<std::uint8_t>& aImage, std::size_t intOffset) {
  if (intOffset >= aImage.size()) return IsPlausibleSide(nullptr, 0);
  return IsPlausibleSide(aImage.data() + intOffset, aImage.size() - intOffset);
}

// The sides are looked for anew in the object; the first side passed in plays no part.
bool TAcornDFSDiscObject::HoldsMoreThanOneSide(const TDFSDiscSide& /*rFirstSide*/, const std::uint8_t* pObject,
                                               std::size_t intObjectLength) {
  if (pObject == nullptr) return false;
  const auto intSize = static_cast<std::uint32_t>(std::min<std::size_t>(intObjectLength, 0xFFFFFFFFu));
  return zelto::DFSObjectSides(intSize, [pObject, intSize](std::uint32_t intOffset, std::uint8_t* pBuffer) {
           if (intOffset < intSize)
             std::memcpy(pBuffer, pObject + intOffset, std::min<std::size_t>(kCatalogueBytes, intSize - intOffset));
         }).size() >= 2;
}

namespace {

// The bytes of side i of aSides in aObject: up to the next side, the last side up to
// intLastSideMax bytes of what the object holds behind its start.
std::vector<std::uint8_t> SideBytes(const std::vector<std::uint8_t>& aObject,
                                    const std::vector<zelto::TRDFSObjectSide>& aSides, std::size_t i,
                                    std::size_t intLastSideMax) {
  const std::size_t intFrom = aSides[i].intOffset;
  // The limit applies to the last side only. An earlier side comes back whole and the last may be
  // shorter than asked, so callers set the final size themselves.
  const std::size_t intEnd = i + 1 < aSides.size() ? std::size_t{aSides[i + 1].intOffset}
                                                   : std::min(aObject.size(), intFrom + intLastSideMax);
  return std::vector<std::uint8_t>(aObject.begin() + static_cast<std::ptrdiff_t>(intFrom),
                                   aObject.begin() + static_cast<std::ptrdiff_t>(std::max(intFrom, intEnd)));
}

}  // namespace

std::uint16_t TAcornDFSDiscObject::SectorCountOf(const std::vector<std::uint8_t>& aImage) {
  return aImage.size() < kCatalogueBytes / 2 ? 0 : SectorCount(CatalogueBytes(aImage.data(), aImage.size()));
}

// Returns the count written, or 0 with the image unchanged when it is too short, already has a
// count or does not look like a disc.
std::uint16_t TAcornDFSDiscObject::MendZeroSectorCount(std::vector<std::uint8_t>& aImage) {
  if (aImage.size() < kCatalogueBytes / 2 || SectorCountOf(aImage) != 0) return 0;
  // Rounds a partial sector up: with 256-byte sectors, 1000 bytes count as 4.
  const auto intSectors = static_cast<std::uint16_t>(
      std::min<std::size_t>((aImage.size() + kSectorSize - 1) / kSectorSize, kFullSideSectors));
  // The count is tried on a copy of the catalogue, so a refusal leaves the image untouched.
  std::vector<std::uint8_t> aCatalogue(
      aImage.begin(), aImage.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(aImage.size(), kCatalogueBytes)));
  WriteSectorCount(aCatalogue, intSectors);
  // Plausible entries lie within the sector count, which is now the image's length. A
  // catalogue without files says too little: any run of zero bytes would pass.
  TAcornDFSDiscObject objDisc;
  if (!objDisc.AddDiscSide(aCatalogue) || !objDisc.aDiscSides().front().lPlausibleCatalogue ||
      objDisc.aDiscSides().front().aCatalogue.empty())
    return 0;
  WriteSectorCount(aImage, intSectors);
  return intSectors;
}

bool TAcornDFSDiscObject::SquashDisc(std::vector<std::uint8_t>& aBuffer) {
  const std::vector<zelto::TRDFSObjectSide> aSides = zelto::DFSObjectSides(aBuffer);
  if (aSides.empty() || !aSides.front().rSide.lPlausibleCatalogue) return false;
  std::vector<std::uint8_t> aSquashed;
  for (std::size_t i = 0; i < aSides.size(); ++i) {
    const TDFSDiscSide& rSide = aSides[i].rSide;
    const std::uint32_t intUsedSectors = std::uint32_t{rSide.intDiscLastSectorUsed} + 1;
    // A side whose catalogue claims more than the object holds is zero-padded, never read beyond.
    std::vector<std::uint8_t> aSide = SideBytes(aBuffer, aSides, i, std::size_t{intUsedSectors} * kSectorSize);
    // Works both ways: it cuts the unused end off an earlier side and zero-fills a last side that
    // is too short. A last used sector of 9 leaves 10 sectors.
    aSide.resize(std::size_t{intUsedSectors} * kSectorSize);
    // The count is only ever lowered here, so the shortened side stays consistent with its
    // catalogue.
    if (intUsedSectors < rSide.intDiscTotalsectors) WriteSectorCount(aSide, intUsedSectors);
    aSquashed.insert(aSquashed.end(), aSide.begin(), aSide.end());
  }
  aBuffer = std::move(aSquashed);
  return true;
}

// True means that at least one side was lengthened. False comes either from an object that is
// refused or from one whose sides were already full.
bool TAcornDFSDiscObject::ExpandDisc(std::vector<std::uint8_t>& aBuffer) {
  const std::vector<zelto::TRDFSObjectSide> aSides = zelto::DFSObjectSides(aBuffer);
  if (aSides.empty() || !aSides.front().rSide.lPlausibleCatalogue) return false;
  std::vector<std::uint8_t> aExpanded;
  bool lPadded = false;
  for (std::size_t i = 0; i < aSides.size(); ++i) {
    std::vector<std::uint8_t> aSide = SideBytes(aBuffer, aSides, i, kFullSideBytes);
    // A last side already that long keeps its catalogue; what lies behind a full side is no part of it.
    if (aSide.size() < kFullSideBytes) {
      aSide.resize(kFullSideBytes);
      WriteSectorCount(aSide, kFullSideSectors);
      lPadded = true;
    }
    aExpanded.insert(aExpanded.end(), aSide.begin(), aSide.end());
  }
  aBuffer = std::move(aExpanded);
  return lPadded;
}

namespace {
template <typename TConversion>
bool ConvertWithLength(std::vector<std::uint8_t>& aBuffer, std::uint32_t& intObjectLength, TConversion fnConvert) {
  // The object is exactly intObjectLength bytes: surplus buffer bytes are left out and missing
  // ones are zero.
  std::vector<std::uint8_t> aObject(aBuffer.begin(),
                                    aBuffer.begin() + std::min<std::size_t>(aBuffer.size(), intObjectLength));
  aObject.resize(intObjectLength);
  TDFSDiscSide rSide;
  // Refusing before anything is assigned keeps both the caller's buffer and length as they were.
  if (!ParseFirstSide(aObject, rSide)) return false;
  const bool lResult = fnConvert(aObject);
  // Past the check above, buffer and length are updated together whatever fnConvert returned, so
  // they agree even when no side needed lengthening.
  aBuffer = std::move(aObject);
  intObjectLength = static_cast<std::uint32_t>(aBuffer.size());
  return lResult;
}
}  // namespace

bool TAcornDFSDiscObject::SquashDisc(std::vector<std::uint8_t>& aBuffer, std::uint32_t& intObjectLength) {
  return ConvertWithLength(aBuffer, intObjectLength, [](std::vector<std::uint8_t>& a) { return SquashDisc(a); });
}

bool TAcornDFSDiscObject::ExpandDisc(std::vector<std::uint8_t>& aBuffer, std::uint32_t& intObjectLength) {
  return ConvertWithLength(aBuffer, intObjectLength, [](std::vector<std::uint8_t>& a) { return ExpandDisc(a); });
}
