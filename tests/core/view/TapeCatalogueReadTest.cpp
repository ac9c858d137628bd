// A tape's catalogue read from the card in pieces: the same files as the whole tape
// gives, with no copy of the tape held.

#include "core/view/TapeCatalogueRead.h"

#include <gtest/gtest.h>

#include "add/AddFixtures.h"
#include "fakes/CardFixture.h"

using namespace addfixtures;

namespace {

std::vector<std::string> Files(const TUEF& objTape) {
  std::vector<std::string> a;
  for (const TTapeCatEntry& r : objTape.aCatalogue())
    a.push_back(r.strFilename + " " + std::to_string(r.intFilelength) + (r.bolLastBlockRead ? " last" : ""));
  return a;
}

PRZelto_CatalogueEntry Put(TZelto& z, std::uint8_t intSub, const TBytes& aData) {
  TRZelto_CatalogueEntry r = MakeEntry(zelto::kTypeImage, intSub, "TAPE", static_cast<std::uint32_t>(aData.size()));
  EXPECT_TRUE(z.AddObjectToZelto(&r, aData.data(), false));
  for (PRZelto_CatalogueEntry p : z.aCatalogue())
    if (p->intMMCAddress == r.intMMCAddress) return p;
  return nullptr;
}

}  // namespace

// Blocks of 60000 data bytes: the read's 1 MiB pieces end inside blocks.
TEST(TapeCatalogueRead, ABlockSequenceIsReadInPiecesAndGivesTheWholeTapesFiles) {
  TBytes aTape;
  for (int i = 0; i < 40; ++i) {
    const TBytes aBlock = TapeBlock("F" + std::to_string(i), 60000);
    aTape.insert(aTape.end(), aBlock.begin(), aBlock.end());
  }
  const TBytes aCut = TapeBlock("CUT", 60000);
  aTape.insert(aTape.end(), aCut.begin(), aCut.begin() + 1000);  // a last block the tape ends inside
  TUEF objWhole;
  objWhole.FetchUEF(aTape);
  ASSERT_EQ(objWhole.aCatalogue().size(), 40u);

  TCardFixture fix(8 * 1024 * 1024);
  TZelto& z = fix.Formatted();
  const PRZelto_CatalogueEntry p = Put(z, zelto::kImageTape, aTape);
  ASSERT_NE(p, nullptr);
  TUEF objTape;
  ASSERT_TRUE(zelto::ReadTapeCatalogue(z, *p, objTape, fix.rMessages));
  EXPECT_EQ(Files(objTape), Files(objWhole));
  EXPECT_EQ(objTape.aNotes(), objWhole.aNotes());
  EXPECT_TRUE(objTape.aUseableData().empty());  // no copy of the tape is held
  EXPECT_TRUE(fix.rMessages.aShown.empty());
}

TEST(TapeCatalogueRead, AUEFContainerOnTheCardIsReadWhole) {
  const TBytes aUEF = UEFFile("Tape", {TapeBlock("ONE", 100), TapeBlock("TWO", 200)});
  TCardFixture fix;
  TZelto& z = fix.Formatted();
  const PRZelto_CatalogueEntry p = Put(z, zelto::kImageTape, aUEF);
  TUEF objTape;
  ASSERT_TRUE(zelto::ReadTapeCatalogue(z, *p, objTape, fix.rMessages));
  EXPECT_EQ(Files(objTape), (std::vector<std::string>{"ONE 100 last", "TWO 200 last"}));
}
