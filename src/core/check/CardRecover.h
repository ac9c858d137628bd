#pragma once
// Recovery: finds objects by their header blocks when the catalogue is lost. A
// block counts when it starts a 512-byte step of the card, carries the object
// signature, and its entry copy points back at it (address = block + 512), fits
// the card and has a valid kind. The mark the store leaves in a block (ZeltoRecords.h)
// brings an object of "Deleted objects" back as deleted, and leaves out one that
// was removed for good. Where two candidates overlap, the one whose data
// holds the other's header block is left out: the other was written later, over
// that data (a purged object whose space was reused).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/card/ZeltoRecords.h"
#include "core/check/CardCheck.h"

class TZelto;
class TUserMessages;
class TProgress;

// How a long recovery step ended: a failure has been reported; Cancel leaves
// nothing behind.
enum class TRecoverEnd { Done, Failed, Cancelled };

struct TRRecovered {
  std::vector<TRZelto_CatalogueEntry> aEntries;  // the recovered catalogue, in catalogue order
  std::vector<TRCheckFinding> aLeftOut;          // candidates left out, and why
  std::uint32_t intFreePointer = 0;
};

// The recovered objects that the loaded catalogue does not list and that no
// listed object has written over: what a lost catalogue left out.
std::vector<TRZelto_CatalogueEntry> UnlistedObjects(const TZelto& rZelto, const TRRecovered& rRecovered);

// Moves the entries marked in aExclude (by their place in aEntries) to the left-out
// notes, and sets the free pointer for those that stay.
void ExcludeEntries(TZelto& rZelto, TRRecovered& rRecovered, const std::vector<bool>& aExclude);

// Scans the whole window of the card in large sequential reads, telling rProgress
// how far it got and how many objects it found after each read. Failed when the
// card could not be read (reported); Cancelled when rProgress said so, with
// rResult emptied.
TRecoverEnd ScanForObjects(TZelto& rZelto, TRRecovered& rResult, TProgress& rProgress);

// Writes a new card image at rPath, the size of the card's usable area: the
// format area, the recovered catalogue, and every object's header block and data
// copied from the card. rPath must not exist unless lReplace. Failed (reported,
// the file removed) when reading or writing failed; Cancelled (the file removed,
// nothing reported) when rProgress said so between pieces.
TRecoverEnd WriteRecoveredImage(TZelto& rZelto, const TRRecovered& rRecovered, const std::filesystem::path& rPath,
                                bool lReplace, TProgress& rProgress, TUserMessages& rMessages);

// Asks, saves the card's first bytes to rBackupPath, then writes the recovered
// catalogue over the card's own. Nothing above the catalogue area is written.
bool RecoverInPlace(TZelto& rZelto, const TRRecovered& rRecovered, const std::filesystem::path& rBackupPath,
                    TUserMessages& rMessages);
