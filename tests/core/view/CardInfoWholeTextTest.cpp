// "zelto info" writes the card info as one text: the same lines as the details pane
// shows, each ended by a line end, on cards with and without a catalogue.
#include "core/view/CardInfoText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/CardFixture.h"

namespace {

std::string Joined(const std::vector<std::string>& aLines) {
  std::string str;
  for (const std::string& strLine : aLines) str += strLine + "\n";
  return str;
}

TEST(CardInfoWholeText, HoldsTheLinesOfTheCardInfo) {
  TCardFixture f;
  TZelto& z = f.Formatted();
  // Objects with gaps between them, so that the map has several blocks.
  const std::vector<std::uint8_t> aData(4096, 0x42);
  for (const char* pName : {"ONE", "TWO", "THREE"}) {
    TRZelto_CatalogueEntry e = MakeEntry(2, 0, pName, 4096);
    ASSERT_TRUE(z.AddObjectToZelto(&e, aData.data(), false));
  }
  ASSERT_TRUE(z.DeleteCatEntry(z.aCatalogue()[1]));
  ASSERT_GE(z.aFreespaceMap().size(), 2u);
  for (const bool lHex : {true, false}) {
    for (const std::string strSeparator : {",", "\xC2\xA0", ""}) {
      EXPECT_EQ(CardInfoText(z, lHex, strSeparator), Joined(CardInfoLines(z, lHex, strSeparator)))
          << lHex << strSeparator;
    }
  }
  EXPECT_EQ(CardInfoText(z, true, ",").substr(0, 35), "Physical size   : 0000400000 bytes\n");
}

TEST(CardInfoWholeText, CardWithoutCatalogueShowsItsSizesOnly) {
  TCardFixture f;
  TZelto& z = f.Open();
  ASSERT_FALSE(z.lValidZelto());
  EXPECT_EQ(CardInfoText(z, true, ","),
            "Physical size   : 0000400000 bytes\n"
            "Available size  : 00003FFE00 bytes\n");
}

}  // namespace
