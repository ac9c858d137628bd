#pragma once
// The file an emulator is given for a disc or tape object: the object's bytes in the
// form emulators load for its kind. On the card a two-sided DFS disc lies as side 0
// then side 1 and a tape as a bare sequence of tape blocks; emulators want the sides
// interleaved track by track (.dsd) and a tape in a UEF container.

#include <cstdint>
#include <string>
#include <vector>

#include "core/card/ZeltoRecords.h"

namespace zelto {

struct TREmulatorImage {
  std::string strExtension;  // with its dot: ".ssd", ".dsd", ".adf", ".adm", ".adl", ".uef"
  std::vector<std::uint8_t> aBytes;
};

// The largest ADFS discs named .adf (S) and .adm (M); larger ones are .adl (L).
inline constexpr std::size_t kADFSSmallBytes = 160 * 1024;
inline constexpr std::size_t kADFSMediumBytes = 320 * 1024;

// The image of the object of rEntry's kind whose bytes are aObject. A DFS object
// holding more than one side gives its first two sides interleaved; a tape that is a
// UEF container already (plain or gzip-packed) is kept as it is. Any other kind is
// taken as one DFS side.
TREmulatorImage EmulatorImage(const TRZelto_CatalogueEntry& rEntry, std::vector<std::uint8_t> aObject);

// Side 0 (its sector count x 256 bytes) and side 1 (the rest) of a card object laid
// out track by track, each track of each side 2560 bytes, padded with zero bytes.
std::vector<std::uint8_t> InterleaveDSD(const std::vector<std::uint8_t>& aObject, std::uint32_t intSide0Bytes);

// A plain tape block sequence in a UEF container: one 0x0100 chunk per block and a
// carrier tone chunk (0x0110) ahead of each file. Bytes behind the last whole block
// (the card's rounding to sectors) are left out.
std::vector<std::uint8_t> WrapTapeInUEF(const std::vector<std::uint8_t>& aBlocks);

}  // namespace zelto
