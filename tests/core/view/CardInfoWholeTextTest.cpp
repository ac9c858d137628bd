// "zelto info" writes the card info in a few large writes: the same lines as the
// details pane shows, each ended by a line end, on cards with and without a catalogue.
#include "core/view/CardInfoText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fakes/CardFixture.h"

namespace {

std::string Written(const TZelto& z, bool lHex, const std::string& strSeparator) {
  std::ostringstream out;
  WriteCardInfo(out, z, lHex, strSeparator);
  return out.str();
}

std::string Joined(const std::vector<std::string>& aLines) {
  std::string str;
  for (const std::string& strLine : aLines) str += strLine + "\n";
  return str;
}

TEST(CardInfoWholeText, HoldsTheLinesOfTheCardInfo) {
  TCardFixture f;
  TZelto& z = f.Formatted();
  // A deleted object among others: every line of the summary has a figure.
  const std::vector<std::uint8_t> aData(4096, 0x42);
  for (const char* pName : {"ONE", "TWO", "THREE"}) {
    TRZelto_CatalogueEntry e = MakeEntry(2, 0, pName, 4096);
    ASSERT_TRUE(z.AddObjectToZelto(&e, aData.data(), false));
  }
  ASSERT_TRUE(z.DeleteCatEntry(z.aCatalogue()[1]));
  ASSERT_FALSE(z.aFreespaceMap().empty());
  for (const bool lHex : {true, false}) {
    for (const std::string strSeparator : {",", "\xC2\xA0", ""}) {
      EXPECT_EQ(Written(z, lHex, strSeparator), Joined(CardInfoLines(z, lHex, strSeparator)))
          << lHex << strSeparator;
    }
  }
  EXPECT_EQ(Written(z, true, ",").substr(0, 35), "Physical size   : 0000400000 bytes\n");
}

TEST(CardInfoWholeText, LongFreeSpaceMapIsWrittenWhole) {
  // Every second of 5,000 small objects deleted: a map of some 2,500 lines, more than
  // one piece of the writing.
  TCardFixture f(8 * 1024 * 1024);
  TZelto& z = f.Formatted();
  const std::vector<std::uint8_t> aData(512, 0x42);
  ASSERT_TRUE(z.StartBulktransfer());
  for (int k = 0; k < 5000; ++k) {
    TRZelto_CatalogueEntry e = MakeEntry(2, 0, "T" + std::to_string(10000 + k), 512);
    ASSERT_TRUE(z.AddObjectToZelto(&e, aData.data(), false));
  }
  std::vector<PRZelto_CatalogueEntry> aDoomed;
  for (std::size_t k = 0; k < z.aCatalogue().size(); k += 2) aDoomed.push_back(z.aCatalogue()[k]);
  for (PRZelto_CatalogueEntry p : aDoomed) ASSERT_TRUE(z.DeleteCatEntry(p));
  ASSERT_TRUE(z.StopBulktransfer());
  ASSERT_GT(z.aFreespaceMap().size(), 2200u);
  const std::string strWritten = Written(z, true, ",");
  EXPECT_GT(strWritten.size(), 64u * 1024);
  EXPECT_EQ(strWritten, Joined(CardInfoLines(z, true, ",")));
}

TEST(CardInfoWholeText, CardWithoutCatalogueShowsItsSizesOnly) {
  TCardFixture f;
  TZelto& z = f.Open();
  ASSERT_FALSE(z.lValidZelto());
  EXPECT_EQ(Written(z, true, ","),
            "Physical size   : 0000400000 bytes\n"
            "Available size  : 0000400000 bytes\n");
}

}  // namespace
