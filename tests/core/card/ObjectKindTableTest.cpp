#include "core/card/ObjectKindTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kObjects = "Objects (*.bin)|*.BIN|All files (*.*)|*.*";
constexpr const char* kImages =
    "Objects (*.bin)|*.BIN|ADFS (*.adfs)|*.ADFS|DFS singlesided (*.ssd)|*.SSD|Tape (*.uef)|*.UEF|All files (*.*)|*.*";

struct TKindCase {
  int intMain;
  int intSub;
  const char* strText;
  const char* strKindWord;
  const char* strRomFamily;
  const char* strTypeWord;
  const char* strFilter;
  int intIndex;
  const char* strExtension;
  int intIndexOfUEF;  // the same object whose bytes are a UEF file
  const char* strExtensionOfUEF;
};

// Every assigned ROM code in both forms, the unassigned codes around them, and every
// other kind with a recognised and an unrecognised subtype.
const TKindCase kCases[] = {
    {0, 0, "Deleted object", "Deleted object", "", "deleted", kObjects, 1, "bin", 1, "bin"},
    {0, 1, "Deleted object", "Deleted object", "", "deleted", kObjects, 1, "bin", 1, "bin"},
    {0, 255, "Deleted object", "Deleted object", "", "deleted", kObjects, 1, "bin", 1, "bin"},
    {1, 1, "Filingsystem (BBC B Acorn DNFS 1.20 Patched)", "Filingsystem", "DNFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 2, "Filingsystem (BBC B Acorn DFS 2.26 Patched)", "Filingsystem", "DFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 3, "Filingsystem (BBC B Acorn ADFS 1.30 Patched)", "Filingsystem", "ADFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 4, "Filingsystem (Master Acorn DFS 2.24 Patched)", "Filingsystem", "DFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 5, "Filingsystem (Master Acorn ADFS 1.50 Patched)", "Filingsystem", "ADFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 6, "Filingsystem (Master Acorn DFS 2.45 Patched)", "Filingsystem", "DFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 7, "Filingsystem (Master Acorn ADFS 2.03 Patched)", "Filingsystem", "ADFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 8, "Filingsystem (BBC B Watford DFS 1.44 Patched)", "Filingsystem", "DFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 9, "Filingsystem (BBC B ACP DFS 1.00 Patched)", "Filingsystem", "DFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 10, "Filingsystem (Electron ACP DFS 2.20 Patched)", "Filingsystem", "DFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 11, "Filingsystem (Electron Acorn ADFS 1.00 Patched)", "Filingsystem", "ADFS", "", kObjects, 1, "bin", 1,
     "bin"},
    {1, 81, "Filingsystem (BBC B Acorn DNFS 1.20 Original)", "Filingsystem", "DNFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 82, "Filingsystem (BBC B Acorn DFS 2.26 Original)", "Filingsystem", "DFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 83, "Filingsystem (BBC B Acorn ADFS 1.30 Original)", "Filingsystem", "ADFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 84, "Filingsystem (Master Acorn DFS 2.24 Original)", "Filingsystem", "DFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 85, "Filingsystem (Master Acorn ADFS 1.50 Original)", "Filingsystem", "ADFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 86, "Filingsystem (Master Acorn DFS 2.45 Original)", "Filingsystem", "DFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 87, "Filingsystem (Master Acorn ADFS 2.03 Original)", "Filingsystem", "ADFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 88, "Filingsystem (BBC B Watford DFS 1.44 Original)", "Filingsystem", "DFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 89, "Filingsystem (BBC B ACP DFS 1.00 Original)", "Filingsystem", "DFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 90, "Filingsystem (Electron ACP DFS 2.20 Original)", "Filingsystem", "DFS", "", kObjects, 1, "bin", 1, "bin"},
    {1, 91, "Filingsystem (Electron Acorn ADFS 1.00 Original)", "Filingsystem", "ADFS", "", kObjects, 1, "bin", 1,
     "bin"},
    {1, 0, "Filingsystem", "Filingsystem", "", "fs", kObjects, 1, "bin", 1, "bin"},
    {1, 12, "Filingsystem", "Filingsystem", "", "fs", kObjects, 1, "bin", 1, "bin"},
    {1, 40, "Filingsystem", "Filingsystem", "", "fs", kObjects, 1, "bin", 1, "bin"},
    {1, 80, "Filingsystem", "Filingsystem", "", "fs", kObjects, 1, "bin", 1, "bin"},
    {1, 92, "Filingsystem", "Filingsystem", "", "fs", kObjects, 1, "bin", 1, "bin"},
    {1, 255, "Filingsystem", "Filingsystem", "", "fs", kObjects, 1, "bin", 1, "bin"},
    {2, 0, "Tool", "Tool", "", "tool", kObjects, 1, "bin", 1, "bin"},
    {2, 7, "Tool", "Tool", "", "tool", kObjects, 1, "bin", 1, "bin"},
    {3, 1, "Discimage (DFS)", "Discimage", "", "dfs", kImages, 3, "ssd", 3, "ssd"},
    {3, 2, "Discimage (ADFS)", "Discimage", "", "adfs", kImages, 2, "adfs", 2, "adfs"},
    {3, 3, "Discimage (TAPE)", "Discimage", "", "tape", kImages, 1, "bin", 4, "uef"},
    {3, 0, "Discimage", "Discimage", "", "", kImages, 1, "bin", 4, "uef"},
    {3, 4, "Discimage", "Discimage", "", "", kImages, 1, "bin", 4, "uef"},
    {3, 81, "Discimage", "Discimage", "", "", kImages, 1, "bin", 4, "uef"},
    {4, 1, "", "", "", "", kObjects, 1, "bin", 1, "bin"},
    {9, 3, "", "", "", "", kObjects, 1, "bin", 1, "bin"},
    {255, 0, "", "", "", "", kObjects, 1, "bin", 1, "bin"},
};

TEST(ObjectKindTable, EveryKindsTexts) {
  for (const TKindCase& c : kCases) {
    SCOPED_TRACE("maintype " + std::to_string(c.intMain) + ", subtype " + std::to_string(c.intSub));
    TRZelto_CatalogueEntry rEntry{};
    rEntry.intObjectMaintype = static_cast<std::uint8_t>(c.intMain);
    rEntry.intObjectSubtype = static_cast<std::uint8_t>(c.intSub);
    const zelto::TRObjectKind& rKind = zelto::FindObjectKind(rEntry);
    EXPECT_EQ(zelto::ObjectKindText(rEntry), c.strText);
    EXPECT_EQ(rKind.strKindWord, c.strKindWord);
    EXPECT_EQ(rKind.strRomFamily, c.strRomFamily);
    EXPECT_EQ(rKind.strTypeWord, c.strTypeWord);
    const zelto::TRSaveChoice rPlain = zelto::SaveChoice(rKind, false);
    EXPECT_EQ(rPlain.strFilter, c.strFilter);
    EXPECT_EQ(rPlain.intFilterIndex, c.intIndex);
    EXPECT_EQ(rPlain.strExtension, c.strExtension);
    const zelto::TRSaveChoice rUEF = zelto::SaveChoice(rKind, true);
    EXPECT_EQ(rUEF.strFilter, c.strFilter);
    EXPECT_EQ(rUEF.intFilterIndex, c.intIndexOfUEF);
    EXPECT_EQ(rUEF.strExtension, c.strExtensionOfUEF);
    EXPECT_EQ(zelto::SaveAsDependsOnUEF(rKind), c.intIndex != c.intIndexOfUEF);
  }
}

// A row placed behind a row of any subtype of its main type would never be found.
TEST(ObjectKindTable, EveryRowIsFoundByItsOwnKind) {
  for (const zelto::TRObjectKind& rKind : zelto::kObjectKinds) {
    const std::uint8_t intSub =
        static_cast<std::uint8_t>(rKind.intSubtype == zelto::kAnySubtype ? 200 : rKind.intSubtype);
    SCOPED_TRACE(std::string(rKind.strText));
    EXPECT_EQ(&zelto::FindObjectKind(rKind.intMaintype, intSub), &rKind);
  }
}

}  // namespace
