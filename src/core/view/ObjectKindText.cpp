/*
 * Maps an entry's main type and subtype to a label by fixed tables, without reading the object
 * itself. The subtype matters for filing systems, where it selects a ROM name, and for images,
 * where it selects the format; the other kinds ignore it.
 */
#include "core/view/ObjectKindText.h"

#include <array>
#include <string_view>

namespace zelto {

namespace {

// The filing-system ROMs by patched code 1 to 11; the original image's code is 80 higher.
constexpr std::array<std::string_view, 11> kFilingSystemRoms = {
    "BBC B Acorn DNFS 1.20",  "BBC B Acorn DFS 2.26",  "BBC B Acorn ADFS 1.30",    "Master Acorn DFS 2.24",
    "Master Acorn ADFS 1.50", "Master Acorn DFS 2.45", "Master Acorn ADFS 2.03",   "BBC B Watford DFS 1.44",
    "BBC B ACP DFS 1.00",     "Electron ACP DFS 2.20", "Electron Acorn ADFS 1.00",
};
constexpr std::uint8_t kOriginalCodeOffset = 80;

// Subtype 3 is looked up at index 2 and gives " (BBC B Acorn ADFS 1.30 Patched)"; 83 less 80 is
// also 3 and gives the same name with "Original". Codes 0, 12 to 80 and above 91 have no table
// entry and return an empty suffix, leaving plain "Filingsystem".
std::string FilingSystemSuffix(std::uint8_t intSubtype) {
  const bool lOriginal = intSubtype > kOriginalCodeOffset;
  const unsigned intCode = lOriginal ? intSubtype - kOriginalCodeOffset : intSubtype;
  if (intCode < 1 || intCode > kFilingSystemRoms.size()) return {};
  return " (" + std::string(kFilingSystemRoms[intCode - 1]) + (lOriginal ? " Original)" : " Patched)");
}

}  // namespace

std::string ObjectKindText(std::uint8_t intObjectMaintype, std::uint8_t intObjectSubtype) {
  switch (intObjectMaintype) {
    case kTypeDeleted:
      return "Deleted object";
    case kTypeFilingSystem:
      return "Filingsystem" + FilingSystemSuffix(intObjectSubtype);
    case kTypeTool:
      return "Tool";
    case kTypeImage:
      switch (intObjectSubtype) {
        case kImageDFS:
          return "Discimage (DFS)";
        case kImageADFS:
          return "Discimage (ADFS)";
        case kImageTape:
          return "Discimage (TAPE)";
        // An unlisted subtype still counts as an image, just without a format.
        default:
          return "Discimage";
      }
    // Main types outside the known four give an empty label.
    default:
      return {};
  }
}

}  // namespace zelto
