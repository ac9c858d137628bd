#pragma once
// Repair: mends what can be mended without touching any object's data. Entries
// that point outside the card leave the catalogue; the rest go back in catalogue
// order, with the count and free pointer that fit them. Nothing above the
// catalogue area is written, and the card's first bytes are saved first.
//
// On a card with damaged entries the header blocks decide: an entry that its
// header block confirms (or whose place holds its own block, renamed since) stays
// whatever the count says, so a count too large costs no object; a damaged entry
// that points at no object is junk and leaves. Intact entries stay as they are.
// A card whose header or count hides objects from the catalogue (TZelto::
// aLostObjects) is not repaired at all: that is a lost catalogue, which recovery
// brings back; a repair would only make the loss look mended.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/card/ZeltoRecords.h"
#include "core/check/CardCheck.h"

class TZelto;
class TUserMessages;

struct TRRepairPlan {
  bool lPossible = false;                        // the card holds a catalogue that loaded
  std::size_t intLostObjects = 0;                // objects the catalogue lost: recover, don't repair
  std::vector<TRZelto_CatalogueEntry> aEntries;  // the catalogue after the repair, in order
  std::vector<TRCheckFinding> aRemoved;          // the entries that leave it, and why
  std::vector<std::string> aChanges;             // one line per change, as shown before asking
  std::vector<std::uint8_t> aImage;              // the header and catalogue sectors to write
  std::int64_t intAreaEnd = 0;                   // nothing from here up is written
  bool lChanges() const { return !aChanges.empty(); }
};

// What a repair of the loaded card would change; reads only.
TRRepairPlan PlanRepair(TZelto& rZelto);

// Asks, saves the card's first bytes to rBackupPath (and says where), then writes
// the plan. False when the user declined, the backup could not be saved or the
// write failed (each reported; nothing is written without the backup).
bool RunRepair(TZelto& rZelto, const TRRepairPlan& rPlan, const std::filesystem::path& rBackupPath,
               TUserMessages& rMessages);

// The common end of repair and in-place recovery: saves the backup, tells where,
// and writes the image. The question has been asked.
bool SaveAndWriteCatalogue(TZelto& rZelto, const std::vector<std::uint8_t>& aImage, std::int64_t intAreaEnd,
                           const std::filesystem::path& rBackupPath, TUserMessages& rMessages);
