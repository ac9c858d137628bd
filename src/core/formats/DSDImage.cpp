#include "core/formats/DSDImage.h"

#include <algorithm>
#include <cstring>

#include "core/common/TextCompare.h"
#include "core/formats/AcornDFS.h"

namespace zelto {

bool HasDSDExtension(std::string_view strPath) {
  constexpr std::string_view kExtension = ".dsd";
  return strPath.size() >= kExtension.size() &&
         SameText(strPath.substr(strPath.size() - kExtension.size()), kExtension);
}

bool HasDiscImageExtension(std::string_view strPath) {
  constexpr std::string_view kSSD = ".ssd";
  return HasDSDExtension(strPath) ||
         (strPath.size() >= kSSD.size() && SameText(strPath.substr(strPath.size() - kSSD.size()), kSSD));
}

bool IsInterleavedDSD(const std::vector<std::uint8_t>& aFile) {
  TAcornDFSDiscObject objDisc;
  if (!objDisc.AddDiscSide(aFile) || !objDisc.aDiscSides().front().lPlausibleCatalogue) return false;
  return aFile.size() > objDisc.aDiscSides().front().intSideLength() ||
         (aFile.size() > kDFSTrackBytes && TAcornDFSDiscObject::IsPlausibleSide(aFile, kDFSTrackBytes));
}

std::vector<std::uint8_t> DeinterleaveDSD(const std::vector<std::uint8_t>& aFile, bool lIsDSDFile) {
  TAcornDFSDiscObject objDisc;
  if (!lIsDSDFile || !IsInterleavedDSD(aFile) || !objDisc.AddDiscSide(aFile)) return aFile;

  const std::size_t intTracks = (objDisc.aDiscSides().front().intDiscTotalsectors + 9) / 10;
  const std::size_t intSideBytes = intTracks * kDFSTrackBytes;
  std::vector<std::uint8_t> aSides(2 * intSideBytes, 0);
  for (std::size_t intTrack = 0; intTrack < intTracks; ++intTrack) {
    for (std::size_t intSide = 0; intSide < 2; ++intSide) {
      const std::size_t intFrom = (2 * intTrack + intSide) * kDFSTrackBytes;
      if (intFrom >= aFile.size()) break;
      const std::size_t intCount = std::min(kDFSTrackBytes, aFile.size() - intFrom);
      std::memcpy(aSides.data() + intSide * intSideBytes + intTrack * kDFSTrackBytes, aFile.data() + intFrom, intCount);
    }
  }
  return aSides;
}

}  // namespace zelto
