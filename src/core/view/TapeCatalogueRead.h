#pragma once
// A tape object's catalogue read from the card. A tape lies on the card as a plain
// sequence of tape blocks, read piece by piece so that only the catalogue is held;
// a tape written as a UEF container is read whole, which the UEF reader needs.

#include "core/card/Zelto.h"
#include "core/formats/UEF.h"
#include "core/ui/UserMessages.h"

namespace zelto {

// Fills objTape (a fresh TUEF) with the tape's catalogue and notes. False when the card
// could not be read ("Could not read from Zelto." has been shown); objTape then holds
// whatever was read before.
bool ReadTapeCatalogue(TZelto& rZelto, const TRZelto_CatalogueEntry& rEntry, TUEF& objTape, TUserMessages& rMessages);

}  // namespace zelto
