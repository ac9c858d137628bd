#pragma once
// The sides of a DFS disc object as the card holds them: one after the other, each as
// long as its own sector count x 256 bytes. Every reader of a disc object (details,
// catalogue listing, squash and expand, the emulator hand-off, the import) decides
// the sides with this one walk, so they all agree on where each side lies.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/formats/AcornDFS.h"

namespace zelto {

// One side of a disc object: where it starts and what its catalogue says.
struct TRDFSObjectSide {
  std::uint32_t intOffset = 0;
  TDFSDiscSide rSide;
};

// Fills 1024 bytes from the given offset into the object; unread bytes stay zero.
using TDFSSideReader = std::function<void(std::uint32_t intOffset, std::uint8_t* pBuffer1024)>;

// The sides of an object of intObjectSize bytes: side 0 at offset 0 when its first
// sectors pass the catalogue test; each further side directly behind the previous
// one, when at least a catalogue's two sectors of the object remain there and they
// hold a plausible catalogue. At most kMaxObjectSides sides.
std::vector<TRDFSObjectSide> DFSObjectSides(std::uint32_t intObjectSize, const TDFSSideReader& fnRead);
std::vector<TRDFSObjectSide> DFSObjectSides(const std::vector<std::uint8_t>& aObject);

// Where the sides' bytes end in the object (at most its length): bytes behind are no side.
std::uint32_t DFSSidesEnd(const std::vector<TRDFSObjectSide>& aSides, std::uint32_t intObjectSize);

// True when every 256-byte piece of the bytes holds one value repeated: the filler a
// formatted but unused sector holds, never data.
bool IsFiller(const std::uint8_t* pBytes, std::size_t intCount);

// True when converting the object would cut only filler. Squashing cuts behind each
// side's last used sector and behind the last side; expanding only behind a full last
// side. False for an object without a DFS side.
bool ConversionCutsOnlyFiller(const std::vector<std::uint8_t>& aObject, bool lSquash);

}  // namespace zelto
