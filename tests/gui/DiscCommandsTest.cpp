// Squash and expand of DFS disc images on the card from the object menu: the
// converted bytes, the progress, Cancel, the skipped objects, the message when the
// card has no room, objects of two sides, and the icons and panes afterwards.

#include "commands/CommandsTestSupport.h"
#include "core/commands/DemoCard.h"
#include "gui/view/ObjectInfoText.h"

namespace {

// A full side is 800 sectors of 256 bytes, 204800 bytes in all.
constexpr std::uint32_t kFull = zelto::kDFSSideSize;

// The result is always a full side; intLastSector only says where its used part ends, and so where
// a squash must cut it.
std::vector<std::uint8_t> Side(const std::string& strTitle, std::uint32_t intLastSector) {
  return DFSSideEndingAt(strTitle, intLastSector);
}

TRTestObject Disc(const std::string& strName, std::vector<std::uint8_t> aData) {
  return {zelto::kTypeImage, zelto::kImageDFS, strName, std::move(aData)};
}

// The side cut after sector intLastSector, its catalogue counting the sectors kept.
std::vector<std::uint8_t> Squashed(std::vector<std::uint8_t> a, std::uint32_t intLastSector) {
  // Sectors count from 0, so 0x12F as the last one means 0x130 = 304 sectors and 77824 bytes.
  // intLastSector must be at least 1, because the count is stored in the second sector.
  const std::uint32_t intSectors = intLastSector + 1;
  a.resize(intSectors * 256);
  a[263] = static_cast<std::uint8_t>(intSectors % 256);
  // The sector count has ten bits: the low eight in byte 263, the top two in the lowest bits of
  // byte 262. For 304 sectors that is 0x30 and 1. The mask keeps the other six bits of byte 262,
  // which do not belong to the count.
  a[262] = static_cast<std::uint8_t>((a[262] & 0xFC) | (intSectors / 256));
  return a;
}

// A squashed side padded with zero bytes to a full side of 800 sectors.
std::vector<std::uint8_t> Expanded(std::vector<std::uint8_t> a) {
  a.resize(kFull, 0);
  // 800 is 0x320, hence 0x20 here and 3 in the two low bits of byte 262.
  a[263] = 0x20;
  a[262] = static_cast<std::uint8_t>((a[262] & 0xFC) | 3);
  return a;
}

}  // namespace

class TDiscCommandsTest : public QObject {
  Q_OBJECT

 private:
  // Copies of one icon share a cache key, so equal keys mean the same icon without comparing
  // pixels.
  static qint64 IconKey(const TMyTreeNode* pNode) { return pNode->icon(0).cacheKey(); }
  static qint64 ExpectedIconKey(TCommandsWindow& w, const TRZelto_CatalogueEntry& rEntry) {
    const TObjectIconList& rIcons = w.Main().Context().imglstObjectIcons;
    return rIcons.Icon(rIcons.GetCatEntryIconIndex(rEntry)).cacheKey();
  }
  // The expected text follows the window's hex setting and the locale's group separator, so the
  // test holds on any locale.
  static QString SizeText(TCommandsWindow& w, std::uint32_t intSize) {
    return FromCoreText(ObjectNumberText(intSize, w.Main().objSettings().lShowNumbersInHex(),
                                         QLocale().groupSeparator().toStdString()));
  }

 private slots:
  void squashingAFullImageCutsItAfterItsLastUsedSector() {
    const std::vector<std::uint8_t> aSide = Side("ELITE", 0x12F);
    TCommandsWindow w({Disc("GAMES.ELITE", aSide)});
    // Null icons all have the same cache key, so without loaded icons the comparisons below would
    // say nothing.
    QVERIFY(w.Main().Context().lIconsLoaded);
    TMyTreeNode* pNode = w.Node({"Discs/tapes", "GAMES", "ELITE"});
    // The pointer is kept across both conversions: the command changes the entry in place, and the
    // new sizes are read through it.
    const PRZelto_CatalogueEntry pEntry = pNode->Data();
    const qint64 intFullIcon = IconKey(pNode);
    const std::int64_t intUsed = w.Zelto().intTotalUsed();
    const QString strHint = w.BarHint();
    w.Select({pNode});
    w.OpenMenu();
    // Cleared after the menu is open, so that only the command's own steps are compared. The
    // starts are not cleared, which is why only the last one is looked at.
    w.Progress().aValues.clear();
    w.Progress().aExtra.clear();
    w.Action("actnSquashDisc")->trigger();

    QCOMPARE(pEntry->intSizeInBytes, 77824u);
    QCOMPARE(w.CardBytes(*pEntry), Bytes(Squashed(aSide, 0x12F)));
    // 204800 - 77824 = 126976 bytes come free. The header block stays in use and cancels out.
    QCOMPARE(w.Zelto().intTotalUsed(), intUsed - (kFull - 77824));
    QVERIFY(w.BarHint() != strHint);
    QCOMPARE(IconKey(pNode), ExpectedIconKey(w, *pEntry));
    QVERIFY(IconKey(pNode) != intFullIcon);
    QCOMPARE(w.Progress().aStarts.back(), std::string("Squashing DFS-object"));
    QCOMPARE(w.Progress().aValues, std::vector<float>({100.0f}));
    QCOMPARE(w.Progress().aExtra, std::vector<std::string>({"Object: GAMES.ELITE"}));
    QVERIFY(w.MessageTexts().empty());
    QCOMPARE(w.DetailsSize(), SizeText(w, 77824));
    QCOMPARE(w.StaleState(), QString());

    // And back: a full side again, its free sectors zero.
    w.OpenMenu();
    QVERIFY(!w.Action("actnSquashDisc")->isEnabled());
    w.Action("actnExpandDisc")->trigger();
    QCOMPARE(pEntry->intSizeInBytes, kFull);
    // Compared with the squashed side padded again, not with aSide: a squash drops whatever the
    // free sectors held, and an expand can only put zeros there.
    QCOMPARE(w.CardBytes(*pEntry), Bytes(Expanded(Squashed(aSide, 0x12F))));
    QCOMPARE(IconKey(pNode), intFullIcon);
    QCOMPARE(w.Progress().aStarts.back(), std::string("Expanding DFS-object"));
    QCOMPARE(w.StaleState(), QString());
  }

  void aMultipleSelectionConvertsOnlyItsDFSImages_data() {
    QTest::addColumn<bool>("lSquash");
    QTest::newRow("squash") << true;
    QTest::newRow("expand") << false;
  }
  void aMultipleSelectionConvertsOnlyItsDFSImages() {
    QFETCH(bool, lSquash);
    // Odd last sectors: the kept sectors fill whole card sectors of 512 bytes.
    const std::vector<std::uint8_t> aA = Side("A", 0x21), aB = Side("B", 0x41);
    const std::vector<std::uint8_t> aStartA = lSquash ? aA : Squashed(aA, 0x21);
    const std::vector<std::uint8_t> aStartB = lSquash ? aB : Squashed(aB, 0x41);
    // The ADFS image has the main type and the size of a DFS side, so only its subtype can keep it
    // from being converted.
    const std::vector<TRTestObject> aObjects = {TestObject(zelto::kTypeTool, 0, "TOOL", 1024),
                                                TestObject(zelto::kTypeImage, zelto::kImageADFS, "ADFS", kFull),
                                                Disc("A", aStartA), Disc("B", aStartB)};
    TCommandsWindow w(aObjects);
    w.Select({w.Node({"Tools", "TOOL"}), w.Node({"Discs/tapes", "ADFS"}), w.Node({"Discs/tapes", "A"}),
              w.Node({"Discs/tapes", "B"})});
    w.OpenMenu();
    QCOMPARE(w.Action(lSquash ? "actnSquashDisc" : "actnExpandDisc")->text(),
             QString(lSquash ? "Squash discs" : "Expand discs"));
    w.Progress().aValues.clear();
    w.Progress().aExtra.clear();
    w.Action(lSquash ? "actnSquashDisc" : "actnExpandDisc")->trigger();

    // Third and fourth of four nodes.
    QCOMPARE(w.Progress().aValues, std::vector<float>({75.0f, 100.0f}));
    QCOMPARE(w.Progress().aExtra, std::vector<std::string>({"Object: A", "Object: B"}));
    QCOMPARE(w.CardBytes(*w.Entry("A")), Bytes(lSquash ? Squashed(aA, 0x21) : Expanded(aStartA)));
    QCOMPARE(w.CardBytes(*w.Entry("B")), Bytes(lSquash ? Squashed(aB, 0x41) : Expanded(aStartB)));
    QCOMPARE(w.CardBytes(*w.Entry("TOOL")), Bytes(aObjects[0].aData));
    QCOMPARE(w.CardBytes(*w.Entry("ADFS")), Bytes(aObjects[1].aData));
    QVERIFY(w.MessageTexts().empty());
    for (const char* strName : {"A", "B"}) {
      const TMyTreeNode* pNode = w.Node({"Discs/tapes", strName});
      QCOMPARE(IconKey(pNode), ExpectedIconKey(w, *pNode->Data()));
    }
    // The labels show the first selected node's object.
    QCOMPARE(w.DetailsName(), QString("TOOL"));
    QVERIFY(w.Zelto().lAnyBytesUnwritten());
    QCOMPARE(w.CacheHint(), QString("Don't remove the Zelto-card - Click to empty cache"));
  }

  // Each image is one of five steps, worth 20 percent. The step for D2 reports the cancel, D2 is
  // still converted as a whole, and D3 to D5 are not touched. An image is never left half
  // converted.
  void cancelStopsAfterTheImageWhoseStepReportedIt() {
    std::vector<TRTestObject> aObjects;
    for (const char* strName : {"D1", "D2", "D3", "D4", "D5"}) aObjects.push_back(Disc(strName, Side(strName, 0x31)));
    TCommandsWindow w(aObjects, 1, 8 * 1024 * 1024);
    TFakeProgress rCancelling(1);  // Cancel clicked during the first step is seen by the second
    w.Main().SetProgress(&rCancelling);
    std::vector<TMyTreeNode*> aNodes;
    for (const TRTestObject& r : aObjects) aNodes.push_back(w.Node({"Discs/tapes", QString::fromStdString(r.strName)}));
    w.Select(aNodes);
    w.Action("actnSquashDisc")->trigger();
    QCOMPARE(rCancelling.aValues, std::vector<float>({20.0f, 40.0f}));
    // 0x31 is the last used sector, so 0x32 = 50 sectors or 12800 bytes remain.
    QCOMPARE(w.Entry("D1")->intSizeInBytes, 0x32u * 256);
    QCOMPARE(w.Entry("D2")->intSizeInBytes, 0x32u * 256);
    for (const char* strName : {"D3", "D4", "D5"}) QCOMPARE(w.Entry(strName)->intSizeInBytes, kFull);
    QCOMPARE(rCancelling.intFinishes, 1);
    QVERIFY(w.MessageTexts().empty());
    // rCancelling is declared after the window and so destroyed before it; the window must not
    // keep a pointer to it.
    w.Main().SetProgress(&w.Progress());
  }

  void anExpandWithoutRoomLeavesTheImageAsItWas() {
    // A small card: after the filler, no free stretch takes a full side and its header.
    const std::vector<std::uint8_t> aSquashed = Squashed(Side("S", 0x21), 0x21);
    // The card has 460800 bytes and the filler takes 300032, which leaves 160768. A full side
    // needs 204800, so there is no room even if the space of the squashed image itself is counted.
    TCommandsWindow w({TestObject(zelto::kTypeTool, 0, "FILLER", 300032), Disc("SMALL", aSquashed)}, 1, 460800);
    const TRZelto_CatalogueEntry rBefore = *w.Entry("SMALL");
    w.SelectPath({"Discs/tapes", "SMALL"});
    const qint64 intIcon = IconKey(w.Node({"Discs/tapes", "SMALL"}));
    w.Action("actnExpandDisc")->trigger();
    QCOMPARE(w.MessageTexts(), std::vector<std::string>(
                                   {"Could not expand 'SMALL' - not enough contigous free space or Zelto is full!"}));
    QCOMPARE(w.Messages().aShown[0].kind, TMsgKind::Error);
    QVERIFY(std::memcmp(w.Entry("SMALL"), &rBefore, sizeof rBefore) == 0);
    // Read at the position of the old entry, which shows that the failed attempt did not overwrite
    // the data there.
    QCOMPARE(w.CardBytes(rBefore), Bytes(aSquashed));
    QCOMPARE(IconKey(w.Node({"Discs/tapes", "SMALL"})), intIcon);
    QCOMPARE(w.StaleState(), QString());
  }

  void anImageOfTwoSidesHasEverySideConverted() {
    const std::vector<std::uint8_t> aSide0 = Side("SIDE0", 0x12F);
    const std::vector<std::uint8_t> aSide1 = Side("SIDE2", 0x40);
    std::vector<std::uint8_t> aTwoSides = aSide0;
    aTwoSides.insert(aTwoSides.end(), aSide1.begin(), aSide1.end());
    TCommandsWindow w({Disc("DOUBLE", aTwoSides)});
    w.SelectPath({"Discs/tapes", "DOUBLE"});

    w.Action("actnSquashDisc")->trigger();
    std::vector<std::uint8_t> aSquashed = Squashed(aSide0, 0x12F);
    const std::vector<std::uint8_t> aSquashed1 = Squashed(aSide1, 0x40);
    aSquashed.insert(aSquashed.end(), aSquashed1.begin(), aSquashed1.end());
    // 0x171 sectors of sides, which the card rounds up to whole card sectors.
    aSquashed.resize(0x172 * 256, 0);
    QCOMPARE(w.Entry("DOUBLE")->intSizeInBytes, 0x172u * 256);
    QCOMPARE(w.CardBytes(*w.Entry("DOUBLE")), Bytes(aSquashed));

    // Side 1 now starts at byte 77824 instead of 204800, so the expand has to find it behind a
    // shortened side 0. The padding sector at the end must not count as a third side.
    w.Action("actnExpandDisc")->trigger();
    std::vector<std::uint8_t> aExpanded = Expanded(Squashed(aSide0, 0x12F));
    const std::vector<std::uint8_t> aExpanded1 = Expanded(Squashed(aSide1, 0x40));
    aExpanded.insert(aExpanded.end(), aExpanded1.begin(), aExpanded1.end());
    QCOMPARE(w.Entry("DOUBLE")->intSizeInBytes, 2 * kFull);
    QCOMPARE(w.CardBytes(*w.Entry("DOUBLE")), Bytes(aExpanded));
    QVERIFY(w.MessageTexts().empty());
  }

  void anImageWithoutACatalogueIsSkippedSilently() {
    // Zero bytes: no DFS catalogue can be read from them.
    TCommandsWindow w({Disc("BLANK", std::vector<std::uint8_t>(kFull, 0))});
    const TRZelto_CatalogueEntry rBefore = *w.Entry("BLANK");
    w.SelectPath({"Discs/tapes", "BLANK"});
    w.Action("actnSquashDisc")->trigger();
    QVERIFY(w.MessageTexts().empty());
    QVERIFY(std::memcmp(w.Entry("BLANK"), &rBefore, sizeof rBefore) == 0);
    QVERIFY(!w.Zelto().lAnyBytesUnwritten());
  }
};

QTEST_MAIN(TDiscCommandsTest)
#include "DiscCommandsTest.moc"
