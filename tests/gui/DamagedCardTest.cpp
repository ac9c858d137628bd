// The window on cards that could not be read or are damaged: the root's text per
// state, the warning sign and tooltip of a damaged object, its details, Format and
// Restore withheld, one refusal for every command that would write, and saving what
// the card holds of a damaged object.

#include <QApplication>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTemporaryDir>
#include <cstring>
#include <functional>

#include "commands/CommandsTestSupport.h"

namespace {

// 4 MiB, handed to the base window as the card size, so CutShort's subtraction starts from the
// card's real length. The card info shows it in hexadecimal as 0000400000.
constexpr std::size_t kCardSize = 4 * 1024 * 1024;

TRTestObject Tool(const std::string& strName, std::uint32_t intSize) {
  return TestObject(zelto::kTypeTool, 0, strName, intSize);
}

// In card order: OLD (deleted), PLAIN, T.X, GAMES.ELITE; PLAIN, added first, lies highest.
std::vector<TRTestObject> Objects() {
  // One object per state the tests need: PLAIN gets damaged, T.X and GAMES.ELITE lie in groups of
  // the tree and stay intact under CutShort, and OLD is a deleted entry, for the command that
  // removes those.
  return {Tool("PLAIN", 1536), Tool("T.X", 1024),
          TestObject(zelto::kTypeImage, zelto::kImageDFS, "GAMES.ELITE", 204800),
          TestObject(zelto::kTypeDeleted, 2, "OLD", 512)};
}

// memcpy, since the offset need not be aligned for a 32-bit read. The caller must keep intAt + 4
// within the vector.
std::uint32_t U32(const std::vector<std::uint8_t>& a, std::size_t intAt) {
  std::uint32_t v;
  std::memcpy(&v, a.data() + intAt, 4);
  return v;
}

// Changes both images of the card, so the damage does not depend on which of them is read.
void SetU32(TMemoryCard& rCard, std::size_t intAt, std::uint32_t intValue) {
  std::memcpy(rCard.aVisible.data() + intAt, &intValue, 4);
  std::memcpy(rCard.aDurable.data() + intAt, &intValue, 4);
}

// Where the catalogue entry of that name lies on the card.
std::size_t EntryOffset(const TMemoryCard& rCard, const std::string& strName) {
  // The count at offset 16 bounds the search. Entries are 64 bytes long and start at 512, so entry
  // 1 is at 576 and its name, ended by a zero, at 592. The full name is compared, with its group,
  // as in "T.X".
  for (std::size_t k = 0; k < U32(rCard.aVisible, 16); ++k) {
    const std::size_t intAt = 512 + 64 * k;
    if (std::string(reinterpret_cast<const char*>(rCard.aVisible.data() + intAt + 16)) == strName) return intAt;
  }
  // No entry can start at 0, so this means the name was not found. Overlap does not test for it
  // and needs both names to be in the catalogue.
  return 0;
}

// The card loses its last 512 bytes: PLAIN runs past the usable area.
void CutShort(TMemoryCard& rCard) { rCard.intReportedLength = kCardSize - 512; }
// PLAIN is pointed at T.X's bytes.
void Overlap(TMemoryCard& rCard) {
  // The address is at offset 4 of an entry. PLAIN keeps its size of 1536, so it now covers all
  // 1024 bytes of T.X and 512 more, and both entries count as damaged.
  SetU32(rCard, EntryOffset(rCard, "PLAIN") + 4, U32(rCard.aVisible, EntryOffset(rCard, "T.X") + 4));
}

// Used in the warning on loading. The same words stand inside kRefusal, so both have to change
// together.
const char kCutSummary[] = "entry 1 (\"PLAIN\") ends beyond the usable size of the card";
// The whole text of the refusal, shared by every command in the table of writing commands, so that
// none of them can word it differently.
const char kRefusal[] =
    "Error - The card in 'memcard' is damaged: entry 1 (\"PLAIN\") ends beyond the usable size of the card.\n"
    "Nothing was written to it. Back up the objects that can still be read.";

// The window on the test card, damaged after it was made and loaded again by Reload MMC.
class TDamagedWindow : public TCommandsWindow {
 public:
  // The viewer limit of 2048 bytes is above the 1024 that the details tests look at, so their text
  // is not cut, and 32 bytes per row gives 32 rows. The damage is done after the base class has
  // opened the intact card, and the reload brings it in.
  explicit TDamagedWindow(const std::function<void(TMemoryCard&)>& fnDamage)
      : TCommandsWindow(Objects(), 1, kCardSize, true, {{"HexviewerBytesTotal", 2048}, {"HexviewerBytesPerRow", 32}}) {
    fnDamage(*pFixture->pCard);
    Action("actnReloadDrive")->trigger();
  }
  TObjectTree& TreeView() { return *Main().findChild<TObjectTree*>(QStringLiteral("treevwObjects")); }
  QString DetailsText() {
    return Main().findChild<QPlainTextEdit*>(QStringLiteral("memoObjectDetails"))->toPlainText();
  }
};

// Draws the icon at a fixed size, since two QIcon objects cannot be compared with each other but
// their pixels can.
QImage IconImage(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

}  // namespace

// Each test damages a fresh card and looks at what the reload made of it. CutShort leaves the
// catalogue readable with one damaged entry, Overlap damages two, and the cases in the first test
// go on to cards whose catalogue cannot be loaded at all.
class TDamagedCardTest : public QObject {
  Q_OBJECT

 private slots:
  // Format and Restore are offered where there is nothing left to lose by them or nothing to be
  // read: on a sound or unformatted card and on one whose catalogue is unusable. They are withheld
  // where a read failed and where intact objects still stand next to a damaged one.
  void theRootSaysWhatTheStoreFound() {
    const struct {
      const char* strCase;
      std::function<void(TMemoryCard&)> fnDamage;
      const char* strRoot;
      std::vector<std::string> aMessages;
      bool lFormat;
      const char* strInfo;  // the first line of the card info
    } aCases[] = {
        {"sound", [](TMemoryCard&) {}, "memcard (Zelto)", {}, true, "Physical size   : 0000400000 bytes"},
        {"unformatted",
         [](TMemoryCard& c) { c.aVisible.assign(c.aVisible.size(), 0); },
         "memcard (no Zelto filingsystem)",
         {},
         true,
         "Physical size   : 0000400000 bytes"},
        {"unreadable",
         [](TMemoryCard& c) { c.intFailReadAt = c.intReads + 1; },
         "memcard (unreadable)",
         {"Error - Could not read from device 'memcard'\nInput/output error"},
         false,
         "The card could not be read."},
        {"damaged catalogue",
         [](TMemoryCard& c) { SetU32(c, 16, 70000); },
         "memcard (damaged Zelto catalogue)",
         {"Error - The catalogue of the card in 'memcard' is damaged: it announces 70000 entries, more than 65535, so "
          "none of its entries can be trusted.\nThe card was not loaded."},
         true,
         "Damaged: the catalogue could not be loaded."},
        {"damaged entry",
         CutShort,
         "memcard (Zelto)",
         {std::string("Warning - The card in 'memcard' is damaged: ") + kCutSummary +
          ".\nIntact objects can be read, saved and backed up, but nothing will be written to the card. Back up the "
          "objects that can still be read."},
         false,
         "Damaged: 1 catalogue entry, marked in the tree."},
    };
    for (const auto& c : aCases) {
      TDamagedWindow w(c.fnDamage);
      QVERIFY2(w.TreeView().RootNode()->Text() == QString(c.strRoot), c.strCase);
      // The whole text also when a long drive name leaves it cut in the tree.
      QVERIFY2(w.TreeView().RootNode()->toolTip(0) == QString(c.strRoot), c.strCase);
      // Holds all messages since the window was made, so an empty list also proves that loading a
      // sound card says nothing.
      QVERIFY2(w.MessageTexts() == c.aMessages, c.strCase);
      QVERIFY2(w.Action("actnFormatMMC")->isEnabled() == c.lFormat, c.strCase);
      QVERIFY2(w.Action("actnRestoreZelto")->isEnabled() == c.lFormat, c.strCase);
      QVERIFY2(w.DetailsText().section(QLatin1Char('\n'), 0, 0) == QString(c.strInfo), c.strCase);
    }
  }

  // The sizes are still known although the read failed, so they follow the notice.
  void anUnreadableCardGetsNoFormatAdvice() {
    TDamagedWindow w([](TMemoryCard& c) { c.intFailReadAt = c.intReads + 1; });
    // The card info says so above the sizes; nothing there or in a message asks for a format.
    QCOMPARE(w.DetailsText(), QString("The card could not be read.\nNothing will be written to this card.\n\n"
                                      "Physical size   : 0000400000 bytes\nAvailable size  : 0000400000 bytes"));
    QCOMPARE(w.TreeView().RootNode()->childCount(), 0);
    w.Messages().aShown.clear();
    // Called directly, because the action is disabled and triggering it would do nothing. The
    // command has to refuse by itself.
    w.Commands().actnFormatMMCExecute();
    QCOMPARE(w.MessageTexts(), std::vector<std::string>(
                                   {"Error - The card in 'memcard' could not be read, so nothing was written to it."}));
  }

  void aCardInUseSaysSo() {
    TTestCard card;
    card.Format(Objects());
    // Makes the test card honour locks; rOther then holds one until the end of the test, so the
    // window, opened second, is turned away.
    card.pCard->lEnforceClaims = true;
    TMemoryBlockDevice rOther(card.pCard);
    std::string strReason;
    QVERIFY(rOther.Lock(false, strReason) == TBlockDevice::TLockResult::Locked);
    TGuiFixture f(card.pCard);
    f.Open();
    TObjectTree& tree = *f.Main().findChild<TObjectTree*>(QStringLiteral("treevwObjects"));
    QCOMPARE(tree.RootNode()->Text(), QString("memcard (in use)"));
    QVERIFY(!f.Main().findChild<QAction*>(QStringLiteral("actnFormatMMC"))->isEnabled());
  }

  // Compares the icon, the tooltip and the opened groups. When PLAIN is cut short X must look
  // normal, and when the two overlap both are marked.
  void aDamagedObjectShowsAWarningSignAndWhatIsWrong() {
    const QImage warning = IconImage(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
    const struct {
      const char* strCase;
      void (*fnDamage)(TMemoryCard&);
      QString strTip;
      QStringList aDamaged;  // the nodes with the warning sign
    } aCases[] = {
        {"cut short",
         CutShort,
         "Damaged: ends beyond the usable size of the card\nThe card holds 1024 of its 1536 bytes.",
         {"PLAIN"}},
        {"overlapping", Overlap, "Damaged: overlaps \"T.X\"", {"PLAIN", "X"}},
    };
    for (const auto& c : aCases) {
      TDamagedWindow w(c.fnDamage);
      TMyTreeNode* pPlain = w.Node({"Tools", "PLAIN"});
      TMyTreeNode* pX = w.Node({"Tools", "T", "X"});
      QVERIFY2(pPlain->toolTip(0) == c.strTip, c.strCase);
      for (TMyTreeNode* pNode : {pPlain, pX}) {
        const bool lDamaged = c.aDamaged.contains(pNode->Text());
        QVERIFY2((IconImage(pNode->icon(0)) == warning) == lDamaged, c.strCase);
        // A tooltip exists exactly where the warning sign does.
        QVERIFY2(pNode->toolTip(0).isEmpty() != lDamaged, c.strCase);
      }
      QVERIFY2(w.Node({"Discs/tapes", "GAMES", "ELITE"})->toolTip(0).isEmpty(), c.strCase);
      // The groups that hold a damaged object are open; the others stay closed.
      for (TMyTreeNode* pNode : {pPlain, pX})
        QVERIFY2(pNode->parent()->isExpanded() == c.aDamaged.contains(pNode->Text()), c.strCase);
      QVERIFY2(!w.Node({"Discs/tapes"})->isExpanded(), c.strCase);
    }
  }

  // The notice stands before the sizes. The second window covers the plural, as an overlap damages
  // both objects involved.
  void theCardInfoOfADamagedCardSaysSoFirst() {
    TDamagedWindow w(CutShort);
    QCOMPARE(w.TreeView().CurrentNode(), w.TreeView().RootNode());
    QVERIFY2(w.DetailsText().startsWith("Damaged: 1 catalogue entry, marked in the tree.\n"
                                        "Nothing will be written to this card.\n\nPhysical size   : "),
             qPrintable(w.DetailsText()));
    TDamagedWindow wOverlap(Overlap);
    QVERIFY(wOverlap.DetailsText().startsWith("Damaged: 2 catalogue entries, marked in the tree.\n"));
  }

  // PLAIN's last 512 bytes are beyond the usable size, so 1024 of 1536 are left to show under the
  // two lines of notice and a blank one.
  void theDetailsSayWhatIsWrongAndShowWhatTheCardHolds() {
    TDamagedWindow w(CutShort);
    w.SelectPath({"Tools", "PLAIN"});
    const QStringList aLines = w.DetailsText().split(QLatin1Char('\n'));
    QCOMPARE(aLines.mid(0, 3), QStringList({"Damaged: ends beyond the usable size of the card",
                                            "The card holds 1024 of its 1536 bytes.", ""}));
    // 1024 bytes in rows of 32, and no -EOF-: the object's end is not on the card.
    QCOMPARE(aLines.size(), 3 + 32);
    // The last of the 32 rows starts at 31 * 32 = 992, which is 0x3E0.
    QVERIFY(aLines.last().startsWith("03E0  "));

    // An intact object of the same card shows its usual details.
    w.SelectPath({"Tools", "T", "X"});
    QVERIFY(w.DetailsText().startsWith("0000  "));
    QVERIFY(w.DetailsText().endsWith("\n-EOF-"));
  }

  // Each command gets a window of its own, so an earlier one cannot hide what a later one changes.
  // The actions are triggered where they can be; Format is called directly, because its action is
  // disabled on this card.
  void everyCommandThatWritesIsRefusedOnceAndChangesNothing() {
    const struct {
      const char* strCommand;
      std::function<void(TDamagedWindow&)> fnRun;
    } aCommands[] = {
        {"delete two objects",
         [](TDamagedWindow& w) {
           // Two objects, but one refusal is expected: the card is checked for the whole command
           // and not once for each object.
           w.Select({w.Node({"Tools", "T", "X"}), w.Node({"Discs/tapes", "GAMES", "ELITE"})});
           w.Action("actnDeleteObjects")->trigger();
         }},
        {"delete a group",
         [](TDamagedWindow& w) {
           w.SelectPath({"Tools"});
           w.Action("actnDeleteObjects")->trigger();
         }},
        {"remove deleted objects", [](TDamagedWindow& w) { w.Action("actnRemoveDeletedObjects")->trigger(); }},
        {"rename",
         [](TDamagedWindow& w) {
           // The edited text is passed by reference and must come back as the old name, or the
           // tree would show a rename that did not happen.
           QString strText = "Y";
           w.TreeView().treevwObjectsEdited(w.Node({"Tools", "T", "X"}), strText);
           QCOMPARE(strText, QString("X"));
         }},
        {"move between groups",
         [](TDamagedWindow& w) {
           w.SelectPath({"Discs/tapes", "GAMES", "ELITE"});
           w.TreeView().DropOnto(w.TreeView().KindGroup(TObjectTree::kDiscsTapes));
         }},
        {"squash",
         [](TDamagedWindow& w) {
           w.SelectPath({"Discs/tapes", "GAMES", "ELITE"});
           w.Commands().actnSquashDiscExecute();
         }},
        {"format", [](TDamagedWindow& w) { w.Commands().actnFormatMMCExecute(); }},
    };
    for (const auto& c : aCommands) {
      TDamagedWindow w(CutShort);
      // Removes the warning from loading, which would otherwise stand before the refusal.
      w.Messages().aShown.clear();
      const std::vector<std::uint8_t> aCard = w.pFixture->pCard->aVisible;
      const QStringList aCatalogue = w.CatalogueLines();
      const QStringList aTree = w.TreeLines();
      c.fnRun(w);
      QVERIFY2(w.MessageTexts() == std::vector<std::string>{kRefusal}, c.strCommand);
      QVERIFY2(w.Messages().aShown[0].kind == TMsgKind::Error, c.strCommand);
      QVERIFY2(w.CatalogueLines() == aCatalogue, c.strCommand);
      QVERIFY2(w.TreeLines() == aTree, c.strCommand);
      // Nothing may be left waiting to be written either, as it could reach the card later.
      QVERIFY2(!w.Zelto().lAnyBytesUnwritten(), c.strCommand);
      QVERIFY2(w.pFixture->pCard->aVisible == aCard, c.strCommand);
    }
  }

  // The damaged and the intact object are saved in one go. The damaged one gives a shorter file
  // and one warning, and the other is saved whole after it.
  void savingADamagedObjectGivesWhatTheCardHoldsAndWarns() {
    QTemporaryDir dir;
    TDamagedWindow w(CutShort);
    w.Messages().aShown.clear();
    w.Select({w.Node({"Tools", "PLAIN"}), w.Node({"Tools", "T", "X"})});
    // Taken in the order of the saving, PLAIN first and then T.X.
    w.rDialogs.aAnswers = {dir.filePath("plain.bin"), dir.filePath("x.bin")};
    w.Action("mnuPopupSaveObject")->trigger();
    QCOMPARE(w.MessageTexts(), std::vector<std::string>(
                                   {"Warning - 'PLAIN' is damaged (ends beyond the usable size of the card): only 1024 "
                                    "of 1536 bytes could be read, so the saved file is incomplete."}));
    QCOMPARE(w.Messages().aShown[0].kind, TMsgKind::Warning);
    // The object is built again to get the bytes it was made with; the file must hold the first
    // 1024 of them, with nothing added to fill up the missing 512.
    QCOMPARE(FileBytes(dir.filePath("plain.bin")), Bytes(Tool("PLAIN", 1536).aData).left(1024));
    QCOMPARE(FileBytes(dir.filePath("x.bin")), Bytes(Tool("T.X", 1024).aData));
  }
};

// The QApplication made here is also what supplies the style whose warning icon is compared above.
QTEST_MAIN(TDamagedCardTest)
#include "DamagedCardTest.moc"
