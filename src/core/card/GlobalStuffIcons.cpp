#include "core/card/GlobalStuffIcons.h"

#include "core/common/TextCompare.h"

namespace {

// Filing-system ROM codes by family; the original image's code is the patched one + 80.
enum class TRomFamily { None, DNFS, DFS, ADFS };

TRomFamily RomFamily(int intPatchedCode) {
  switch (intPatchedCode) {
    case 1:
      return TRomFamily::DNFS;
    case 2:
    case 4:
    case 6:
    case 8:
    case 9:
    case 10:
      return TRomFamily::DFS;
    case 3:
    case 5:
    case 7:
    case 11:
      return TRomFamily::ADFS;
    default:
      return TRomFamily::None;
  }
}

std::string FilingSystemKey(int intSubtype) {
  const bool lPatched = intSubtype >= 1 && intSubtype <= 11;
  const bool lOriginal = intSubtype >= 81 && intSubtype <= 91;
  if (!lPatched && !lOriginal) return {};
  std::string strKey;
  switch (RomFamily(lPatched ? intSubtype : intSubtype - 80)) {
    case TRomFamily::DNFS:
      strKey = "fs_dnfs";
      break;
    case TRomFamily::DFS:
      strKey = "fs_dfs";
      break;
    case TRomFamily::ADFS:
      strKey = "fs_adfs";
      break;
    case TRomFamily::None:
      return {};
  }
  return lPatched ? strKey + "_patched" : strKey;
}

}  // namespace

std::string GetCatEntryIconKey(const TRZelto_CatalogueEntry& rEntry) {
  switch (rEntry.intObjectMaintype) {
    case zelto::kTypeDeleted:
      return "deleted";
    case zelto::kTypeFilingSystem:
      return FilingSystemKey(rEntry.intObjectSubtype);
    case zelto::kTypeTool:
      return "tool";
    case zelto::kTypeImage:
      switch (rEntry.intObjectSubtype) {
        case zelto::kImageDFS:
          return zelto::IsSquashedDFS(rEntry) ? "disc_dfs_squashed" : "disc_dfs";
        case zelto::kImageADFS:
          return "disc_adfs";
        case zelto::kImageTape:
          return "disc_tape";
        default:
          return {};
      }
    default:
      return {};
  }
}

int TObjectKinds::GetObjectIconIndex(std::string_view strKey) const {
  for (std::size_t i = 0; i < FaKeys.size(); ++i)
    if (zelto::SameText(FaKeys[i], strKey)) return static_cast<int>(i);
  return kIconOther;
}
