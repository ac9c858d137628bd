#pragma once
// Squash and expand of DFS disc images already on the card: each selected image is
// read, converted in memory and written back in a new place; the space it held before
// becomes free. An object holding more than one side is never cut to its first side.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/card/Zelto.h"
#include "core/ui/Progress.h"
#include "core/ui/UserMessages.h"

enum class TDiscConversion { Squash, Expand };

// What happened to one selected node.
enum class TDiscConversionOutcome : std::uint8_t {
  Skipped,      // no DFS disc image (a group node, another kind): no message, no progress step
  NotReached,   // Cancel ended the run before it
  Converted,    // written back in its new form; the entry describes the new place
  NotReadable,  // "Could not read from Zelto." was shown; unchanged
  NotADFSSide,  // its first sectors hold no plausible DFS catalogue; unchanged, no message
  NoRoom,       // did not fit; unchanged in its old place. Named in one message after the run
  BytesBehindSides,  // holds bytes behind its last DFS side that the conversion would drop; unchanged, named
};

struct TRDiscConversionRun {
  std::vector<TDiscConversionOutcome> aOutcomes;  // one per selected node, in selection order
  bool lCancelled = false;
  std::size_t intConverted = 0;
};

// Converts every DFS disc image among aSelection (selection order; null stands for a
// node without an entry), showing progress with Cancel. The entries change in place,
// so pointers to them stay valid; the caller refreshes icons from the outcomes. The
// sides of each disc are those of zelto::DFSObjectSides; every side is converted.
// Discs already in the asked-for form are written back unchanged and named in one
// information message after the run.
TRDiscConversionRun ConvertDiscObjects(TZelto& rZelto, const std::vector<PRZelto_CatalogueEntry>& aSelection,
                                       TDiscConversion conversion, TProgress& rProgress, TUserMessages& rMessages);

namespace zelto {

// The object length that the conversion takes as the disc: bytes behind the last whole
// side that are fewer than one card sector are the card's rounding of the size, not a
// further side.
std::uint32_t DiscLengthWithoutRounding(std::uint32_t intSizeInBytes, std::uint32_t intFirstSideLength,
                                        std::uint32_t intCardSectorSize);

}  // namespace zelto
