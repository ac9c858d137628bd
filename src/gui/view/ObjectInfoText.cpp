#include "gui/view/ObjectInfoText.h"
#include "core/common/HexText.h"

#include "core/view/CardInfoText.h"

namespace {

// The ROMs by their patched code; the original image's code is 80 higher.
const char* const kRomNames[] = {
    "BBC B Acorn DNFS 1.20",  "BBC B Acorn DFS 2.26",  "BBC B Acorn ADFS 1.30",    "Master Acorn DFS 2.24",
    "Master Acorn ADFS 1.50", "Master Acorn DFS 2.45", "Master Acorn ADFS 2.03",   "BBC B Watford DFS 1.44",
    "BBC B ACP DFS 1.00",     "Electron ACP DFS 2.20", "Electron Acorn ADFS 1.00",
};
constexpr int kRomCount = 11;
constexpr int kOriginalOffset = 80;

std::string FilingSystemText(int intSubtype) {
  if (intSubtype >= 1 && intSubtype <= kRomCount) return std::string(" (") + kRomNames[intSubtype - 1] + " Patched)";
  if (intSubtype > kOriginalOffset && intSubtype <= kOriginalOffset + kRomCount)
    return std::string(" (") + kRomNames[intSubtype - kOriginalOffset - 1] + " Original)";
  return {};
}

}  // namespace

std::string ObjectKindText(const TRZelto_CatalogueEntry& rEntry) {
  switch (rEntry.intObjectMaintype) {
    case zelto::kTypeDeleted:
      return "Deleted object";
    case zelto::kTypeFilingSystem:
      return "Filingsystem" + FilingSystemText(rEntry.intObjectSubtype);
    case zelto::kTypeTool:
      return "Tool";
    case zelto::kTypeImage:
      switch (rEntry.intObjectSubtype) {
        case zelto::kImageDFS:
          return "Discimage (DFS)";
        case zelto::kImageADFS:
          return "Discimage (ADFS)";
        case zelto::kImageTape:
          return "Discimage (TAPE)";
        default:
          return "Discimage";
      }
    default:
      return {};
  }
}

std::string ObjectNumberText(std::uint32_t intValue, bool lShowNumbersInHex, const std::string& strThousandsSeparator) {
  if (lShowNumbersInHex) return zelto::HexText(static_cast<std::uint64_t>(intValue), 10);
  return zelto::FormatGroupedNumber(intValue, strThousandsSeparator, 13);
}
