#pragma once
// The catalogue journal: what makes a catalogue write of more than one sector
// all-or-nothing, whatever cuts it.
//
// A write of several sectors can be cut anywhere: a killed process's write ends
// between two pages, and power loss may keep any sectors of an unsynced write. So
// the store stages the new sectors first:
//  1. the journal (the mark sector's present bytes, a checksum of each sector of
//     the region as the card holds it, and the region's new bytes) goes into space
//     that neither the old nor the new catalogue uses, and is synced;
//  2. the mark, one sector in the safety zone that names the journal and its
//     checksum, and a checksum of the whole catalogue area outside the region
//     (the header sector and every catalogue sector, old or new), is written and
//     synced. A single sector is written whole or not at all, so this is the
//     instant the new catalogue takes over;
//  3. the region is written in place and synced;
//  4. the mark sector gets its earlier bytes back and is synced.
// A store that opens the card and finds a live mark finishes step 3 before it
// loads the catalogue (or, reading only, shows the journal's bytes). It does so
// only when every sector of the region still holds its old or its new bytes and
// the rest of the catalogue area is as it was, so a mark that outlived later
// changes by another program (anywhere in the header or catalogue) is never
// replayed.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelto::journal {

// The mark, as found in the mark sector.
struct TRMark {
  std::uint32_t intJournalAt = 0;      // card address of the journal
  std::uint32_t intJournalLength = 0;  // its length in bytes, whole sectors
  std::uint32_t intRegionStart = 0;    // where the region's new bytes go
  std::uint32_t intRegionLength = 0;   // whole sectors
  std::uint64_t intChecksum = 0;       // of the journal's bytes
  std::uint32_t intAreaLength = 0;     // the catalogue area from address 0, whole sectors
  std::uint64_t intAreaChecksum = 0;   // of that area, the region left out
};

// How long the journal of a region of intRegionLength bytes (whole sectors) is.
std::size_t JournalLength(std::size_t intRegionLength, std::size_t intSector);

// The journal for writing aNew over aOld (equal lengths, whole sectors) at
// intRegionStart. aMarkBefore is what the mark sector holds now; it comes back
// there once the write is done.
std::vector<std::uint8_t> BuildJournal(const std::uint8_t* pOld, const std::uint8_t* pNew, std::size_t intLength,
                                       const std::vector<std::uint8_t>& aMarkBefore, std::size_t intSector);

// The mark sector (intSector bytes) that makes the journal at intJournalAt live.
// pArea is the catalogue area as the card holds it now, intAreaLength bytes from
// address 0 (whole sectors, the region inside it, the journal behind it).
std::vector<std::uint8_t> BuildMark(std::uint32_t intJournalAt, const std::vector<std::uint8_t>& aJournal,
                                    std::uint32_t intRegionStart, std::uint32_t intRegionLength,
                                    const std::uint8_t* pArea, std::uint32_t intAreaLength, std::size_t intSector);

// True when the sector holds a mark whose own checksum is right and whose journal
// lies below intLimit, behind its region and its catalogue area, with the length
// a journal of that region has.
bool ReadMark(const std::uint8_t* pSector, std::size_t intSector, std::int64_t intLimit, TRMark& rMark);

// True when aJournal is the one rMark names (checksum and layout) and intact.
bool JournalIntact(const TRMark& rMark, const std::vector<std::uint8_t>& aJournal);

// True when aJournal is intact, every sector of the region in pAreaNow (the
// catalogue area as the card holds it now, rMark.intAreaLength bytes from address
// 0) holds its old or its new bytes, and the rest of the area is as it was: the
// in-place copy is then to be finished.
bool JournalApplies(const TRMark& rMark, const std::vector<std::uint8_t>& aJournal, const std::uint8_t* pAreaNow,
                    std::size_t intSector);

// The parts of a journal that JournalApplies accepted.
const std::uint8_t* NewBytes(const TRMark& rMark, const std::vector<std::uint8_t>& aJournal);
std::vector<std::uint8_t> MarkSectorBefore(const std::vector<std::uint8_t>& aJournal, std::size_t intSector);

}  // namespace zelto::journal
