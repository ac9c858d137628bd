/*
 * Checks the label that ObjectKindText gives for a main type and subtype. A table lists the pairs
 * with their labels and one test runs through it; a second test covers the overload that takes a
 * catalogue entry. For main type 1 the subtypes 1 to 11 name patched ROMs, and the same code plus
 * 80 names the original, so 8 and 88 are the same Watford DFS.
 */
#include "core/view/ObjectKindText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both numbers must lie within 0 to 255, as they are narrowed to a byte before the call. An
// unknown subtype leaves the plain name of the kind, while an unknown main type, such as 9, gives
// an empty text.
struct TKindCase {
  int intMain;
  int intSub;
  const char* strText;
};

// Every assigned ROM code in both forms, the unassigned codes around them, and every
// other kind with a recognised and an unrecognised subtype.
const TKindCase kCases[] = {
    {0, 0, "Deleted object"},
    {0, 1, "Deleted object"},
    {0, 255, "Deleted object"},
    {1, 1, "Filingsystem (BBC B Acorn DNFS 1.20 Patched)"},
    {1, 2, "Filingsystem (BBC B Acorn DFS 2.26 Patched)"},
    {1, 3, "Filingsystem (BBC B Acorn ADFS 1.30 Patched)"},
    {1, 4, "Filingsystem (Master Acorn DFS 2.24 Patched)"},
    {1, 5, "Filingsystem (Master Acorn ADFS 1.50 Patched)"},
    {1, 6, "Filingsystem (Master Acorn DFS 2.45 Patched)"},
    {1, 7, "Filingsystem (Master Acorn ADFS 2.03 Patched)"},
    {1, 8, "Filingsystem (BBC B Watford DFS 1.44 Patched)"},
    {1, 9, "Filingsystem (BBC B ACP DFS 1.00 Patched)"},
    {1, 10, "Filingsystem (Electron ACP DFS 2.20 Patched)"},
    {1, 11, "Filingsystem (Electron Acorn ADFS 1.00 Patched)"},
    {1, 81, "Filingsystem (BBC B Acorn DNFS 1.20 Original)"},
    {1, 82, "Filingsystem (BBC B Acorn DFS 2.26 Original)"},
    {1, 83, "Filingsystem (BBC B Acorn ADFS 1.30 Original)"},
    {1, 84, "Filingsystem (Master Acorn DFS 2.24 Original)"},
    {1, 85, "Filingsystem (Master Acorn ADFS 1.50 Original)"},
    {1, 86, "Filingsystem (Master Acorn DFS 2.45 Original)"},
    {1, 87, "Filingsystem (Master Acorn ADFS 2.03 Original)"},
    {1, 88, "Filingsystem (BBC B Watford DFS 1.44 Original)"},
    {1, 89, "Filingsystem (BBC B ACP DFS 1.00 Original)"},
    {1, 90, "Filingsystem (Electron ACP DFS 2.20 Original)"},
    {1, 91, "Filingsystem (Electron Acorn ADFS 1.00 Original)"},
    {1, 0, "Filingsystem"},
    {1, 12, "Filingsystem"},
    {1, 40, "Filingsystem"},
    {1, 80, "Filingsystem"},
    {1, 92, "Filingsystem"},
    {1, 255, "Filingsystem"},
    {2, 0, "Tool"},
    {2, 7, "Tool"},
    {3, 1, "Discimage (DFS)"},
    {3, 2, "Discimage (ADFS)"},
    {3, 3, "Discimage (TAPE)"},
    {3, 0, "Discimage"},
    {3, 4, "Discimage"},
    {3, 81, "Discimage"},
    {4, 1, ""},
    {9, 3, ""},
    {255, 0, ""},
};

TEST(ObjectKindText, LabelOfEveryKind) {
  for (const TKindCase& c : kCases) {
    // One test covers the whole table, so a failure has to name its pair.
    SCOPED_TRACE("maintype " + std::to_string(c.intMain) + ", subtype " + std::to_string(c.intSub));
    EXPECT_EQ(zelto::ObjectKindText(static_cast<std::uint8_t>(c.intMain), static_cast<std::uint8_t>(c.intSub)),
              c.strText);
  }
}

TEST(ObjectKindText, ReadsTheEntrysKindFields) {
  // Zeroed first, so the label can come from nothing but the two fields set below: 88 is 80 + 8,
  // the original form of ROM code 8.
  TRZelto_CatalogueEntry r{};
  r.intObjectMaintype = 1;
  r.intObjectSubtype = 88;
  EXPECT_EQ(zelto::ObjectKindText(r), "Filingsystem (BBC B Watford DFS 1.44 Original)");
}

}  // namespace
