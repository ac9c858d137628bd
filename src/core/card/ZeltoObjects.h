#pragma once
// Whole-object operations on the card store: reading an object out, deleting it,
// and purging deleted objects. The window and the command line do these jobs only
// through these functions, so each has one rule for what a failure leaves behind.
//
// Common to all: an entry passed in is one the store lists (a pointer from
// TZelto::aCatalogue()); the store's own messages (device errors, why the card may
// not be written) are shown by the store as they happen; a catalogue change is
// made in memory only and reaches the card at the caller's next
// TZelto::FlushMMCDevice.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/card/Zelto.h"
#include "core/ui/Progress.h"
#include "core/ui/UserMessages.h"

namespace zelto {

// Takes an object's bytes in order, a piece at a time; the bytes are valid only
// during the call. Returns false when it cannot take them, having said why itself.
using TObjectSink = std::function<bool(const std::uint8_t* pBytes, std::uint32_t intCount)>;

enum class TObjectRead {
  Done,       // every readable byte went to the sink
  NotRead,    // the card could not be read; "Could not read from Zelto." was shown
  NotTaken,   // the sink refused a piece; the sink has said why
  Cancelled,  // Cancel was pressed; nothing was shown
};

// Shown once for each object whose bytes could not be read, after the store's device error.
inline constexpr char kCouldNotReadText[] = "Could not read from Zelto.";

// Hands the object's readable bytes (TZelto::intReadableBytes: all of them, or for
// a damaged entry what the card holds) to fnSink in order, in pieces of at most
// 1 MiB. Pieces larger than the store's cache go straight from the device.
// Before each piece rProgress.UpdateProgress is told the percentage of the object
// done so far, with no extra text; it is neither started nor finished here.
// Returns Done when the sink took every byte (an object with no readable bytes
// gives the sink nothing). On any other result the sink has taken a prefix of the
// object in whole pieces, and what it made of them is the caller's to discard; no
// further piece is read or handed on. The card and catalogue are never changed.
// Reports only the failed read (kCouldNotReadText, once); a refusing sink and a
// cancel are the caller's to report.
TObjectRead ReadObject(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, const TObjectSink& fnSink,
                       TProgress& rProgress, TUserMessages& rMessages);

// Reads the object's first min(readable bytes, intMaxBytes) bytes into aBytes,
// replacing what it held. Returns true when they were read. On failure aBytes is
// empty, kCouldNotReadText has been shown once, and the caller shows nothing made
// of the object's bytes (no catalogue, no partial image). The card and catalogue
// are never changed.
bool ReadObjectWhole(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, std::uint32_t intMaxBytes,
                     std::vector<std::uint8_t>& aBytes, TUserMessages& rMessages);

// Moves the object into "Deleted objects": it keeps its place and space, with the
// deleted type. Its object header block on the card is rewritten first when the
// settings ask for it. Returns true when the catalogue in memory shows it deleted
// (also for an entry the store does not list, which is left alone). On failure
// nothing has changed, neither on the card nor in the catalogue, and the store has
// shown why (card not writable, device error); naming the object in a summary is
// the caller's.
bool MoveObjectToDeleted(TZelto& rZelto, PRZelto_CatalogueEntry pEntry);

// Removes the object from the catalogue for good; its space becomes free once the
// catalogue is flushed. Returns true when it is gone; pEntry is then freed and must
// not be used again. On failure the catalogue is unchanged and pEntry stays valid;
// the store has shown why when the card may not be written, and an entry the store
// does not list fails silently. The caller names the object if it wants to.
bool RemoveObject(TZelto& rZelto, PRZelto_CatalogueEntry pEntry);

// Removes every deleted object from the catalogue for good (a purge). Returns true
// when none is left, also when there was none. Stops at the first object that
// cannot be removed, so the store's refusal is shown once; the catalogue then
// holds every deleted object not yet removed, and no other change. Every entry
// removed is freed: the caller drops its pointers to deleted objects first.
bool RemoveDeletedObjects(TZelto& rZelto);

}  // namespace zelto
