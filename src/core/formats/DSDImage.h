#pragma once
// Track-interleaved double-sided DFS images (.dsd files): track 0 of side 0, track 0
// of side 1, track 1 of side 0, and so on, each track 10 sectors of 256 bytes. On the
// card a disc object holds its sides one after the other instead.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zelto {

inline constexpr std::size_t kDFSTrackBytes = 10 * 256;

// True when the file name ends in ".dsd", in any case.
bool HasDSDExtension(std::string_view strPath);
// True when the file name ends in ".ssd" or ".dsd", in any case: named as a disc image.
bool HasDiscImageExtension(std::string_view strPath);

// True when a file named .dsd really holds two interleaved sides: it starts with a
// plausible DFS catalogue, and it is longer than the side that catalogue describes or
// side 1's first track (at byte 2560) starts with a plausible catalogue of its own.
// A single-sided image named .dsd holds neither and is taken as the one side it is.
bool IsInterleavedDSD(const std::vector<std::uint8_t>& aFile);

// The image in side-0-then-side-1 layout when lIsDSDFile and IsInterleavedDSD;
// otherwise the file's bytes unchanged. Each side is a whole number of tracks, as many
// as side 0's sector count needs; side 1 is kept whatever it holds, and a file shorter
// than its two sides is padded with zero bytes.
std::vector<std::uint8_t> DeinterleaveDSD(const std::vector<std::uint8_t>& aFile, bool lIsDSDFile);

}  // namespace zelto
