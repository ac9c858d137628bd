#include "core/card/GlobalStuffIcons.h"

#include "core/card/ObjectKindTable.h"
#include "core/common/TextCompare.h"

namespace {

// "fs_dfs", "fs_adfs" or "fs_dnfs" by the ROM's family, "_patched" for a patched image.
std::string FilingSystemKey(const TRZelto_CatalogueEntry& rEntry) {
  const std::string_view strFamily = zelto::FindObjectKind(rEntry).strRomFamily;
  if (strFamily.empty()) return {};
  std::string strKey = "fs_";
  for (const char c : strFamily) strKey += static_cast<char>(c - 'A' + 'a');
  return rEntry.intObjectSubtype < zelto::kOriginalRomOffset ? strKey + "_patched" : strKey;
}

}  // namespace

std::string GetCatEntryIconKey(const TRZelto_CatalogueEntry& rEntry) {
  switch (rEntry.intObjectMaintype) {
    case zelto::kTypeDeleted:
      return "deleted";
    case zelto::kTypeFilingSystem:
      return FilingSystemKey(rEntry);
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
