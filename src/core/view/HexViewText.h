#pragma once
// The hex view of the details pane: the first bytes of an object as rows of offset,
// hex bytes and characters. Texts are 8-bit (Latin-1) characters, byte for byte.

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/HexText.h"

namespace zelto {

// The ranges the settings allow; values outside them are brought to the nearest end.
inline constexpr std::uint32_t kHexBytesTotalMin = 256;
inline constexpr std::uint32_t kHexBytesTotalMax = 2048;
inline constexpr std::uint32_t kHexBytesPerRowMin = 4;
inline constexpr std::uint32_t kHexBytesPerRowMax = 32;


// How many bytes from the object's start the hex view shows: the smaller of its size
// and the hex total.
std::uint32_t HexViewByteCount(std::uint32_t intSizeInBytes, std::uint32_t intHexBytesTotal);

// The lines of the hex view. aBytes holds the bytes read from the object's start
// (HexViewByteCount of them, fewer when the card holds only part of the object); lReadOK
// is false when that read failed, which leaves the rows out. "-EOF-" ends the view when
// the whole object is shown, and after a failed read when it would have been.
std::vector<std::string> ShowHexView(const std::vector<std::uint8_t>& aBytes, bool lReadOK,
                                     std::uint32_t intSizeInBytes, std::uint32_t intHexBytesTotal,
                                     std::uint32_t intHexBytesperrow);

}  // namespace zelto
