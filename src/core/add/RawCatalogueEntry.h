#pragma once
// A PC file on its way to the card: what the analysis found, what the add dialog
// lets the user change, and what the import writes.

#include <cstdint>
#include <string>
#include <vector>

#include "core/card/ZeltoRecords.h"

// What the import made of a DFS disc image's bytes.
enum class TDiscForm : std::uint8_t {
  NotConverted,  // not written yet, or written byte for byte
  Squashed,      // cut after its last used sector
  FullSide,      // padded to (or already) a full 80-track side
  SidesKept,     // a .dsd whose second side holds no DFS catalogue: kept whole
  NoCatalogue,   // no plausible DFS catalogue: written as it is
  SidesSquashed,  // more than one side, each cut after its last used sector
  FullSides,      // more than one side, each padded to (or already) a full side
};

struct TRZelto_RawCatalogueEntry {
  std::string strFilePath;                  // full path of the PC file (UTF-8)
  std::uint32_t intUseableDataLength = 0;   // bytes that will be written (tape blocks for a UEF, both sides of a .dsd)
  std::uint32_t intFileLength = 0;          // length of the PC file
  bool lSquashed = false;                   // DFS disc: written squashed, else expanded to a full side
  bool lProcessTransparent = false;         // written byte for byte: no squash, expand or conversion
  bool lAnalyzed = false;                   // the analysis has run, whatever its outcome
  TRZelto_CatalogueEntry rZeltoCatEntry{};  // kind, name and size on the card
  // A DFS image of more than one side (a de-interleaved .dsd): squash and expand keep
  // its sides whole, so its size on the card is its own length either way.
  bool lMoreThanOneSide = false;
  std::uint8_t intDiscSides = 0;  // DFS disc: the sides the analysis found (zelto::DFSObjectSides)
  TDiscForm DiscForm = TDiscForm::NotConverted;
  // A file whose first sectors look like a DFS disc, taken as a tool because squashing
  // it would cut more than filler (and it is not named .ssd or .dsd).
  bool lLooksLikeDisc = false;
  // DFS disc: the sector count the import wrote in place of a 0 in its catalogue.
  std::uint16_t intMendedSectorCount = 0;
  // Tape: chunks of tape data the card cannot hold (only standard blocks), left out at import.
  std::uint64_t intTapeChunksLeftOut = 0;
  std::uint64_t intTapeBytesLeftOut = 0;
};

// The pending objects, in the order they were added. The list owns its records.
using TAddList = std::vector<TRZelto_RawCatalogueEntry>;

namespace zelto {

// The longest file that is read whole to be analysed or converted, far longer than any
// disc or tape image. A longer file is a tool and goes to the card as it is, in pieces.
inline constexpr std::uint64_t kMaxConvertedFileLength = 16u * 1024u * 1024u;

// An unanalysed entry for a PC file.
TRZelto_RawCatalogueEntry NewRawEntry(const std::string& strFilePath);

// The size an entry will take on the card as the add dialog shows it: a DFS disc that
// is squashed (or a .dsd kept whole) its data length, one that is not squashed a full
// side for each of its sides; every other kind its data length.
std::uint32_t SizeOnZelto(const TRZelto_RawCatalogueEntry& rEntry);

// Sets the squash flag of a DFS disc entry and its size on the card; other kinds are
// left alone. False when the entry is not a DFS disc.
bool SetSquashed(TRZelto_RawCatalogueEntry& rEntry, bool lSquash);

}  // namespace zelto
