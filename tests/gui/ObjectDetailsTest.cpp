// The details pane: the four labels, the tabs and the choice among them, the
// click-to-load invitation and the card info of the root.

#include <QFontMetricsF>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QtTest>

#include "core/commands/DemoCard.h"
#include "gui/view/ObjectDetails.h"
#include "gui/view/ObjectTree.h"
#include "support/GuiFixture.h"

namespace {

// Builds a DFS side with a single 300-byte file, so that sides differ just in title and boot
// option. The pane shows option 0 as boot=none and 2 as boot=run.
std::vector<std::uint8_t> Side(const std::string& strTitle, std::uint8_t intBoot = 0) {
  return zelto::BuildDFSSide(strTitle, {{'$', "FILE", 0x1900, 0x8023, std::vector<std::uint8_t>(300, 0x41), false}},
                             intBoot);
}

TRTestObject Disc(const std::string& strName, std::vector<std::uint8_t> aData) {
  return {zelto::kTypeImage, zelto::kImageDFS, strName, std::move(aData)};
}

// The second side lies directly behind the first in one object. It gets boot option 2, so its text
// differs from the front in two places.
TRTestObject TwoSided(const std::string& strName) {
  std::vector<std::uint8_t> a = Side("FRONT");
  const std::vector<std::uint8_t> b = Side("BACK", 2);
  a.insert(a.end(), b.begin(), b.end());
  return Disc(strName, a);
}

// The last value of each file is its lock flag: PROG is unlocked, DATA is locked and shows an L in
// the listing.
TRTestObject Tape(const std::string& strName) {
  return {zelto::kTypeImage, zelto::kImageTape, strName,
          zelto::BuildTapeBlocks({{"PROG", 0x1900, 0x8023, std::vector<std::uint8_t>(300, 1), false},
                                  {"DATA", 0x3000, 0x3000, std::vector<std::uint8_t>(10, 2), true}})};
}

// Details load only on request, and every group shows its objects.
void OpenWithoutAutoview(TGuiFixture& f) {
  // The settings go into the key before Open(), so that the window already starts with them.
  f.rKey.SetInteger("ViewerAutoviewObjectDetails", 0);
  f.rKey.SetInteger("ViewerMaxNodebreaks", 0);
  f.Open();
}

}  // namespace

class TObjectDetailsTest : public QObject {
  Q_OBJECT

 private:
  // The pane belongs to the window of f, so the reference must not be used after that fixture is
  // gone.
  TObjectDetails& Details(TGuiFixture& f) { return *Control<TObjectDetails>(f.Main(), "grpbxObjectInfo"); }
  // A path that is not found fails the test, but QVERIFY2 returns from this helper alone and the
  // calling test runs on with the old selection. ClearAndSelect makes the node the sole selected
  // one, as a plain click would.
  void Select(TGuiFixture& f, const QStringList& aPath) {
    TMyTreeNode* pNode = f.Node(aPath);
    QVERIFY2(pNode, qPrintable(aPath.join('/')));
    Control<TObjectTree>(f.Main(), "treevwObjects")->setCurrentItem(pNode, 0, QItemSelectionModel::ClearAndSelect);
  }

 private slots:
  // The decimal texts are compared with literals such as 73,728, so the grouping character must
  // not depend on the machine's locale.
  void initTestCase() { QLocale::setDefault(QLocale::c()); }

  // The entry is filled by hand and passed straight to UpdateObjectInfo(), so it needs no object
  // on the card. Address 0x12000 is 73,728 and size 0x2800 is 10,240. Hex is padded with zeros to
  // ten digits, decimal with spaces to thirteen characters.
  void labelsShowAddressAndSizeInHexOrGroupedDecimal() {
    TTestCard card;
    card.Format();
    for (bool lHex : {true, false}) {
      // A new window for each pass, because the number format is set before Open().
      TGuiFixture f(card.pCard);
      f.rKey.SetInteger("ViewerShowNumbersInHex", lHex ? 1 : 0);
      f.Open();
      TRZelto_CatalogueEntry rEntry{};
      rEntry.intObjectMaintype = zelto::kTypeImage;
      rEntry.intObjectSubtype = zelto::kImageDFS;
      rEntry.intMMCAddress = 0x12000;
      rEntry.intSizeInBytes = 0x2800;
      zelto::SetEntryName(rEntry, "GAMES.ELITE");
      Details(f).UpdateObjectInfo(&rEntry);
      QCOMPARE(Details(f).lblObjectMMCPosition->text(), lHex ? QString("0000012000") : QString("       73,728"));
      QCOMPARE(Details(f).lblObjectSize->text(), lHex ? QString("0000002800") : QString("       10,240"));
      QCOMPARE(Details(f).lblObjectFullname->text(), QString("GAMES.ELITE"));
      QCOMPARE(Details(f).lblObjectType->text(), QString("Discimage (DFS)"));
      // A null entry empties all four labels, so nothing of the previous object stays visible.
      Details(f).UpdateObjectInfo(nullptr);
      for (QLabel* pLabel : {Details(f).lblObjectType, Details(f).lblObjectMMCPosition, Details(f).lblObjectSize,
                             Details(f).lblObjectFullname})
        QVERIFY(pLabel->text().isEmpty());
    }
  }

  // The rows sit on the edges of the known subtypes: 1/11 has a name in brackets while 1/12 falls
  // back to the bare kind, and likewise 80 and 92 around the range from 81 to 91. Main type 0
  // reads as deleted although its subtype is 3, and unknown main types give an empty text.
  void kindTextsFollowMainTypeAndSubtype() {
    TTestCard card;
    card.Format();
    TGuiFixture f(card.pCard);
    f.Open();
    const struct {
      int intMain, intSub;
      const char* strText;
    } cases[] = {
        {0, 3, "Deleted object"},
        {1, 1, "Filingsystem (BBC B Acorn DNFS 1.20 Patched)"},
        {1, 11, "Filingsystem (Electron Acorn ADFS 1.00 Patched)"},
        {1, 81, "Filingsystem (BBC B Acorn DNFS 1.20 Original)"},
        {1, 88, "Filingsystem (BBC B Watford DFS 1.44 Original)"},
        {1, 91, "Filingsystem (Electron Acorn ADFS 1.00 Original)"},
        {1, 12, "Filingsystem"},
        {1, 80, "Filingsystem"},
        {1, 92, "Filingsystem"},
        {2, 0, "Tool"},
        {3, 1, "Discimage (DFS)"},
        {3, 2, "Discimage (ADFS)"},
        {3, 3, "Discimage (TAPE)"},
        {3, 9, "Discimage"},
        {4, 1, ""},
        {200, 0, ""},
    };
    for (const auto& c : cases) {
      TRZelto_CatalogueEntry rEntry{};
      rEntry.intObjectMaintype = static_cast<std::uint8_t>(c.intMain);
      rEntry.intObjectSubtype = static_cast<std::uint8_t>(c.intSub);
      Details(f).UpdateObjectInfo(&rEntry);
      QCOMPARE(Details(f).lblObjectType->text(), QString::fromLatin1(c.strText));
    }
  }

  // The tab number counts from 1 while currentIndex() counts from 0, so index 2 is tab 3. The
  // number is carried from one object to the next, which makes the order of the selections below
  // part of the test.
  void dfsDiscsGetASideTabEachAndRememberTheChosenTab() {
    TTestCard card;
    card.Format({Disc("ONE", Side("SINGLE")), TwoSided("TWO"), Disc("THREE", Side("OTHER", 1))});
    TGuiFixture f(card.pCard);
    f.rKey.SetInteger("ViewerMaxNodebreaks", 0);
    f.Open();
    TObjectDetails& d = Details(f);

    Select(f, {"Discs/tapes", "ONE"});
    QCOMPARE(d.TabCaptions(), QStringList({":0.SINGLE", "[Hexview]"}));
    QCOMPARE(d.tbctrlObjectDetails->currentIndex(), 0);
    QCOMPARE(d.intDetailsTab(), std::uint8_t{1});
    QVERIFY(d.Text().startsWith("Discname: SINGLE (cycle=01, boot=none)\nSectors: "));

    Select(f, {"Discs/tapes", "TWO"});
    QCOMPARE(d.TabCaptions(), QStringList({":0.FRONT", ":2.BACK", "[Hexview]"}));
    // The user picks the second side, then the hex view.
    d.tbctrlObjectDetails->setCurrentIndex(1);
    QCOMPARE(d.intDetailsTab(), std::uint8_t{2});
    QVERIFY(d.Text().startsWith("Discname: BACK (cycle=01, boot=run)"));
    QCOMPARE(d.tbctrlObjectDetails->currentIndex(), 1);
    d.tbctrlObjectDetails->setCurrentIndex(2);
    QCOMPARE(d.intDetailsTab(), std::uint8_t{3});
    QVERIFY(d.Text().startsWith("0000  "));

    // A single-sided disc has only two tabs: its hex view, and the tab number follows.
    Select(f, {"Discs/tapes", "THREE"});
    // The carried number 3 is cut to 2, the last tab of this disc, and the 2 is what remains
    // stored. That is why the next double-sided disc opens on its second side and not on its hex
    // view, which was tab 3.
    QCOMPARE(d.intDetailsTab(), std::uint8_t{2});
    QCOMPARE(d.tbctrlObjectDetails->currentIndex(), 1);
    QVERIFY(d.Text().startsWith("0000  "));

    // The next double-sided disc opens on its second side.
    Select(f, {"Discs/tapes", "TWO"});
    QCOMPARE(d.tbctrlObjectDetails->currentIndex(), 1);
    QVERIFY(d.Text().startsWith("Discname: BACK"));
  }

  void aShortDiscAtTheTopOfTheCardReadsAsZeroPadded() {
    // The first object lies directly below the card's last usable byte; its 512
    // bytes hold half a catalogue, and reading a whole catalogue would pass the end.
    std::vector<std::uint8_t> aShort = Side("SHORT");
    // The first 512 bytes still hold the title, boot option and cycle, so the caption and first
    // line can be checked although the rest is cut off.
    aShort.resize(512);
    TTestCard card;
    card.Format({Disc("TINY", aShort)});
    TGuiFixture f(card.pCard);
    f.rKey.SetInteger("ViewerMaxNodebreaks", 0);
    f.Open();
    Select(f, {"Discs/tapes", "TINY"});
    QCOMPARE(Details(f).TabCaptions(), QStringList({":0.SHORT", "[Hexview]"}));
    QVERIFY(Details(f).Text().startsWith("Discname: SHORT (cycle=01, boot=none)"));
    // The short read must not surface as an error message either.
    QVERIFY(f.rMessages.aShown.empty());
  }

  // One object of each sort: a tape with a file list, a tool, and an ADFS image of zero bytes. The
  // last two have no catalogue tab, so the hex view moves up to index 0.
  void tapesListTheirFilesAndObjectsWithoutCatalogueShowOnlyTheHexView() {
    TTestCard card;
    card.Format({Tape("T"),
                 TestObject(zelto::kTypeTool, 0, "TOOL", 300),
                 {zelto::kTypeImage, zelto::kImageADFS, "A", std::vector<std::uint8_t>(1024, 0)}});
    TGuiFixture f(card.pCard);
    f.rKey.SetInteger("ViewerMaxNodebreaks", 0);
    f.Open();
    TObjectDetails& d = Details(f);
    Select(f, {"Discs/tapes", "T"});
    QCOMPARE(d.TabCaptions(), QStringList({"Tape", "[Hexview]"}));
    // Lengths are in hex: 300 bytes are 0012C and 10 bytes are 0000A. The columns are load
    // address, length and execution address, which is not the order in which Tape() lists them.
    QCOMPARE(d.Text(), QString("Catalogue entries: 2\n"
                               "\n"
                               "--file-----L---load------lth----exec--\n"
                               "PROG         00001900 + 0012C 00008023\n"
                               "DATA       L 00003000 + 0000A 00003000"));
    QCOMPARE(d.intDetailsTab(), std::uint8_t{1});
    for (const QStringList& aPath : {QStringList{"Tools", "TOOL"}, QStringList{"Discs/tapes", "A"}}) {
      Select(f, aPath);
      QCOMPARE(d.TabCaptions(), QStringList({"[Hexview]"}));
      QCOMPARE(d.tbctrlObjectDetails->currentIndex(), 0);
      QVERIFY(d.Text().startsWith("0000  "));
      QCOMPARE(d.intDetailsTab(), std::uint8_t{1});  // kept for the next disc
    }
  }

  // The object has 512 bytes and a row shows 16. A limit of 256 gives 16 rows and no end mark;
  // limits of 512 and 1024 both give 32 rows plus "-EOF-", so 33 lines. The limit of exactly 512
  // is the edge case, where the whole object still counts as shown.
  void hexViewEndsWithEofOnlyWhenTheWholeObjectIsShown() {
    TTestCard card;
    card.Format({TestObject(zelto::kTypeTool, 0, "T512", 512)});
    for (int intTotal : {256, 512, 1024}) {
      TGuiFixture f(card.pCard);
      f.rKey.SetInteger("HexviewerBytesTotal", intTotal);
      f.rKey.SetInteger("HexviewerBytesPerRow", 16);
      f.Open();
      Select(f, {"Tools", "T512"});
      const QStringList aLines = Details(f).Text().split('\n');
      const int intRows = std::min(intTotal, 512) / 16;
      QCOMPARE(aLines.size(), intRows + (intTotal >= 512 ? 1 : 0));
      QCOMPARE(aLines.last() == "-EOF-", intTotal >= 512);
      // The bytes of TestObject() begin at 04 and rise by 7, which makes a shifted or skipped byte
      // visible. The wider gap follows the eighth byte of a row.
      QVERIFY(aLines.first().startsWith("0000  04 0B 12 19 20 27 2E 35  3C 43 4A 51 58 5F 66 6D "));
    }
  }

  void withoutAutoviewAnObjectWaitsForAClick() {
    TTestCard card;
    card.Format({Disc("ONE", Side("SINGLE"))});
    TGuiFixture f(card.pCard);
    OpenWithoutAutoview(f);
    TObjectDetails& d = Details(f);
    // The root's card info needs no click.
    QCOMPARE(d.TabCaptions(), QStringList({"Zelto-info"}));
    QVERIFY(d.Text().startsWith("Physical size   : "));

    // Taken after Open(), so the reads that fill the tree do not count. Selecting the object may
    // fill the labels from its entry, but must not read the card.
    const int intReadsBefore = f.pCard->intReads;
    Select(f, {"Discs/tapes", "ONE"});
    QCOMPARE(d.lblObjectFullname->text(), QString("ONE"));
    QCOMPARE(d.Text(), QString("Click to load details from Zelto"));
    QVERIFY(d.TabCaptions().isEmpty());
    QVERIFY(d.lClickToLoad());
    QCOMPARE(f.pCard->intReads, intReadsBefore);

    // The click goes to the viewport, because a QPlainTextEdit receives its mouse events there and
    // not on the outer widget.
    QTest::mouseClick(d.memoObjectDetails->viewport(), Qt::LeftButton);
    QCOMPARE(d.TabCaptions(), QStringList({":0.SINGLE", "[Hexview]"}));
    QVERIFY(d.Text().startsWith("Discname: SINGLE"));
    QVERIFY(!d.lClickToLoad());
    // Once loaded a click changes nothing.
    const QString strLoaded = d.Text();
    // The hex view is chosen first, so that the click can be seen to leave both the tab and its
    // text alone.
    d.tbctrlObjectDetails->setCurrentIndex(1);
    QTest::mouseClick(d.memoObjectDetails->viewport(), Qt::LeftButton);
    QVERIFY(d.Text().startsWith("0000  "));
    QVERIFY(strLoaded != d.Text());
  }

  // The second way to load: the key goes to the tree, not to the pane, and must lead to the same
  // tabs and text as a click.
  void withoutAutoviewEnterOnTheNodeLoadsItsDetails() {
    TTestCard card;
    card.Format({Disc("ONE", Side("SINGLE"))});
    TGuiFixture f(card.pCard);
    OpenWithoutAutoview(f);
    TObjectDetails& d = Details(f);
    Select(f, {"Discs/tapes", "ONE"});
    QVERIFY(d.lClickToLoad());
    QTest::keyClick(Control<TObjectTree>(f.Main(), "treevwObjects"), Qt::Key_Return);
    QVERIFY(!d.lClickToLoad());
    QCOMPARE(d.TabCaptions(), QStringList({":0.SINGLE", "[Hexview]"}));
    QVERIFY(d.Text().startsWith("Discname: SINGLE"));
  }

  // The dot in GAMES.ONE makes a group GAMES with the node ONE below it. ONE is selected first so
  // that the pane has contents to lose; going straight to the group could pass with a pane that
  // was never filled.
  void groupsShowAnEmptyPaneAndTheRootShowsTheCardInfo() {
    TTestCard card;
    card.Format({Disc("GAMES.ONE", Side("SINGLE"))});
    TGuiFixture f(card.pCard);
    f.Open();
    TObjectDetails& d = Details(f);
    Select(f, {"Discs/tapes", "GAMES", "ONE"});
    Select(f, {"Discs/tapes", "GAMES"});
    QVERIFY(d.TabCaptions().isEmpty());
    QVERIFY(d.Text().isEmpty());
    QVERIFY(d.lblObjectType->text().isEmpty());
    QVERIFY(d.lblObjectFullname->text().isEmpty());
    TObjectTree* treevwObjects = Control<TObjectTree>(f.Main(), "treevwObjects");
    treevwObjects->setCurrentItem(treevwObjects->RootNode());
    QCOMPARE(d.TabCaptions(), QStringList({"Zelto-info"}));
    QVERIFY(d.Text().contains("Discs/tapes     :      1"));
  }

  // Without a catalogue both sizes are the full medium, 1024 * 1024 = 1,048,576 bytes. Hex display
  // is switched off because the expected text is grouped decimal.
  void aCardWithoutCatalogueShowsOnlyItsSizes() {
    TTestCard card(1024 * 1024);  // never formatted
    TGuiFixture f(card.pCard);
    f.rKey.SetInteger("ViewerShowNumbersInHex", 0);
    f.Open();
    QCOMPARE(Details(f).Text(), QString("Physical size   :     1,048,576 bytes\n"
                                        "Available size  :     1,048,576 bytes"));
    QCOMPARE(Control<TObjectTree>(f.Main(), "treevwObjects")->RootNode()->Text(),
             QString("memcard (no Zelto filingsystem)"));
  }

  void theTextViewUsesAFixedPitchFont() {
    TTestCard card;
    card.Format();
    TGuiFixture f(card.pCard);
    f.Open();
    // Equal advances, not Qt's fixed-pitch flag, which some monospaced fonts lack.
    const QFontMetricsF metrics(Details(f).memoObjectDetails->font());
    // In a proportional font "i" is much narrower than "W". Equal widths keep the columns of the
    // hex view and the tape listing in line.
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
    QVERIFY(Details(f).memoObjectDetails->isReadOnly());
  }
};

QTEST_MAIN(TObjectDetailsTest)
#include "ObjectDetailsTest.moc"
