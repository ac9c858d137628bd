// The card check in the window: the damage strip above the tree, the check's
// findings, Repair (question, backup file, the card loaded anew) and recovery of
// the objects of a formatted card.

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstring>
#include <functional>

#include "commands/CommandsTestSupport.h"
#include "gui/check/CheckCardDialog.h"
#include "gui/check/CheckCommands.h"
#include "gui/check/DamageBanner.h"
#include "gui/check/RecoverDialog.h"

namespace {

// 4 MiB. CutShort subtracts from this constant and not from the card's own length, so it has to
// match the size of the card that TCommandsWindow makes.
constexpr std::size_t kCardSize = 4 * 1024 * 1024;

// The three objects share one type, so the tests tell them apart by name, size and address, and
// the recovery list shows Tool in each row.
TRTestObject Tool(const std::string& strName, std::uint32_t intSize) {
  return TestObject(zelto::kTypeTool, 0, strName, intSize);
}

// PLAIN, added first, lies highest.
std::vector<TRTestObject> Objects() { return {Tool("PLAIN", 1536), Tool("T.X", 1024), Tool("GAMES.ELITE", 204800)}; }

// Writes the value into both images of the card, so the damage is there whichever of the two is
// looked at. The bytes go in the machine's own order, and intAt + 4 must stay within the card, as
// nothing here checks it. The tests use offset 16, the number of catalogue entries, and offset 20,
// the free pointer.
void SetU32(TMemoryCard& rCard, std::size_t intAt, std::uint32_t intValue) {
  std::memcpy(rCard.aVisible.data() + intAt, &intValue, 4);
  std::memcpy(rCard.aDurable.data() + intAt, &intValue, 4);
}

// The card loses its last 512 bytes: PLAIN runs past the usable area.
void CutShort(TMemoryCard& rCard) { rCard.intReportedLength = kCardSize - 512; }

// Turns the top-level rows into one string each, the cells joined by " | ", so that a whole list
// can be compared in one QCOMPARE and a wrong cell shows in the failure text. Child items are not
// looked at.
QStringList Rows(const QTreeWidget& rList) {
  QStringList a;
  for (int i = 0; i < rList.topLevelItemCount(); ++i) {
    QStringList aCells;
    for (int c = 0; c < rList.columnCount(); ++c) aCells.append(rList.topLevelItem(i)->text(c));
    a.append(aCells.join(QStringLiteral(" | ")));
  }
  return a;
}

// The window on the test card, damaged after it was made and loaded again by Reload MMC.
class TCheckWindow : public TCommandsWindow {
 public:
  // The order matters: the base class first opens the window on an intact card, then the bytes
  // change behind its back, and the reload makes the window see them. The fake file dialogs are
  // handed over last, so Repair and Recover take their file names from rDialogs.aAnswers instead
  // of opening a real dialog.
  explicit TCheckWindow(const std::function<void(TMemoryCard&)>& fnDamage) : TCommandsWindow(Objects()) {
    fnDamage(*pFixture->pCard);
    Action("actnReloadDrive")->trigger();
    Main().findChild<TCheckCommands*>()->SetFileDialogs(&rDialogs);
  }
  TDamageBanner& Banner() { return *Control<TDamageBanner>(Main(), "pnlDamage"); }
  // Null until the check has been opened for the first time, which theStripsButtonOpensTheCheck
  // relies on.
  TCheckCardDialog* CheckDialog() { return Main().findChild<TCheckCardDialog*>(QStringLiteral("frmCheckCard")); }
  // The check has run by the time trigger() returns, so callers read the findings and the summary
  // at once, without waiting for events.
  TCheckCardDialog& OpenCheck() {
    Action("actnCheckCard")->trigger();
    return *CheckDialog();
  }
  // Reads the durable image, so a comparison before and after a repair is made on the stored
  // bytes.
  QByteArray CardBytes(std::size_t intAt, std::size_t intCount) {
    return QByteArray(reinterpret_cast<const char*>(pFixture->pCard->aDurable.data() + intAt),
                      static_cast<qsizetype>(intCount));
  }
};

const char kDamageText[] = "Damaged: 1 catalogue entry, marked in the tree.\nNothing will be written to this card.";

}  // namespace

// Each test makes its own window on its own card, so no damage or repair carries over to the next.
// The usual path is: damage the card, reload, open the check, press Repair or Recover with the
// answers queued beforehand, then compare messages, catalogue, tree and raw card bytes.
class TCheckCardTest : public QObject {
  Q_OBJECT

 private slots:
  // A null strText stands for a hidden strip. The count 70000 makes the whole catalogue unusable,
  // while a count of 0 leaves a readable but empty one; there the three objects are noticed
  // through their header blocks.
  void theStripShowsOnADamagedCardOnly() {
    const struct {
      const char* strCase;
      std::function<void(TMemoryCard&)> fnDamage;
      const char* strText;  // none: the strip is hidden
    } aCases[] = {
        {"sound", [](TMemoryCard&) {}, nullptr},
        {"damaged entry", CutShort, kDamageText},
        {"damaged catalogue", [](TMemoryCard& c) { SetU32(c, 16, 70000); },
         "Damaged: the catalogue could not be loaded.\nNothing will be written to this card."},
        {"unformatted", [](TMemoryCard& c) { c.aVisible.assign(c.aVisible.size(), 0); }, nullptr},
        {"count 0, free pointer left low", [](TMemoryCard& c) { SetU32(c, 16, 0); },
         "3 objects found by their header blocks are not in the catalogue; \"Recover objects...\" in the card check "
         "can bring them back.\nNothing will be written to this card."},
    };
    for (const auto& c : aCases) {
      TCheckWindow w(c.fnDamage);
      // isHidden() and not isVisible(): a child widget counts as invisible as long as its window
      // is not shown, whereas isHidden() tells whether the strip itself was hidden.
      QVERIFY2(w.Banner().isHidden() == (c.strText == nullptr), c.strCase);
      if (c.strText) QVERIFY2(w.Banner().lblDamage->text() == QString(c.strText), c.strCase);
    }
  }

  void theStripsButtonOpensTheCheck() {
    TCheckWindow w(CutShort);
    QVERIFY(!w.CheckDialog());
    w.Banner().btnCheckCard->click();
    QVERIFY(w.CheckDialog());
    QVERIFY(w.CheckDialog()->isVisible());
    // One row for each finding of the report, so the list neither drops nor repeats one.
    QCOMPARE(Rows(*w.CheckDialog()->lstFindings).size(), w.CheckDialog()->rReport().aFindings.size());
  }

  // On the uncut card PLAIN starts at 0x3FDA00 and its 1536 bytes end at 0x3FE000. With 512 bytes
  // gone from the card its end lies outside the usable size, which gives one error and no note.
  // The sound card is the counterpart: no rows and nothing to repair.
  void theCheckListsEveryFinding() {
    TCheckWindow w(CutShort);
    TCheckCardDialog& d = w.OpenCheck();
    QCOMPARE(Rows(*d.lstFindings),
             QStringList({"Error | entry 1 (\"PLAIN\") ends beyond the usable size of the card."}));
    QCOMPARE(d.lblSummary->text(), QString("1 error, 0 notes."));
    QVERIFY(d.btnRepair->isEnabled());
    // Recovery is offered next to Repair here, unlike on the lost catalogue further down, where
    // Repair is disabled.
    QVERIFY(d.btnRecover->isEnabled());
    QCOMPARE(w.Progress().aStarts.back(), std::string("Checking the card..."));

    TCheckWindow wSound([](TMemoryCard&) {});
    TCheckCardDialog& dSound = wSound.OpenCheck();
    QCOMPARE(dSound.lstFindings->topLevelItemCount(), 0);
    QCOMPARE(dSound.lblSummary->text(), QString("No problems found."));
    QVERIFY(!dSound.btnRepair->isEnabled());
  }

  void repairMendsTheCardAndTheWindowLoadsItAnew() {
    TCheckWindow w(CutShort);
    // The bytes are copied before the repair, as the comparison at the end needs the old contents.
    const QByteArray aX = w.CardBytes(w.Entry("T.X")->intMMCAddress, 1024);
    const QByteArray aElite = w.CardBytes(w.Entry("GAMES.ELITE")->intMMCAddress, 204800);
    // The 102400 bytes at the start of the card are what the backup file must hold. They are read
    // before the click, because the repair changes the catalogue inside this range.
    const QByteArray aBefore = w.CardBytes(0, 102400);
    TCheckCardDialog& d = w.OpenCheck();
    QTemporaryDir dir;
    const QString strBackup = dir.filePath("backup.bin");
    w.rDialogs.aAnswers = {strBackup};
    // Drops the messages that loading the damaged card gave, so that the list below holds those of
    // the repair alone.
    w.Messages().aShown.clear();
    d.btnRepair->click();

    QCOMPARE(w.rDialogs.aAsked.size(), std::size_t(1));
    QVERIFY(w.rDialogs.aAsked[0].strFileName.endsWith("zelto-catalogue-backup.bin"));
    // The order of the messages is part of the check: the question with its plan, the saved
    // backup, then the success. The count goes from 3 to 2 because PLAIN's entry is removed, and
    // its data is left where it is.
    QCOMPARE(w.MessageTexts(),
             std::vector<std::string>(
                 {"The repair will:\n  Remove entry 1 (\"PLAIN\") ends beyond the usable size of the card.\n"
                  "  Set the count from 3 to 2.\n"
                  "No object's data is changed. Repair the card?",
                  "The card's first 102400 bytes were saved to '" + strBackup.toStdString() + "'.",
                  "The card was repaired."}));
    QFile backup(strBackup);
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), aBefore);
    // The card loaded anew: no damage, no strip, PLAIN gone from the tree and the catalogue.
    QCOMPARE(w.CatalogueLines(), QStringList({"2 GAMES.ELITE", "2 T.X"}));
    QVERIFY(!w.Zelto().lCardDamaged());
    QVERIFY(w.Banner().isHidden());
    QVERIFY(!w.TreeLines().join('\n').contains("PLAIN"));
    // Entry() is asked again, since the reload built a new catalogue. The data of the two
    // remaining objects must be the same byte for byte.
    QCOMPARE(w.CardBytes(w.Entry("T.X")->intMMCAddress, 1024), aX);
    QCOMPARE(w.CardBytes(w.Entry("GAMES.ELITE")->intMMCAddress, 204800), aElite);
    // The report is made again on the mended card.
    QCOMPARE(d.lblSummary->text(), QString("No problems found."));
    QVERIFY(!d.btnRepair->isEnabled());
  }

  // The answers show the order of the steps. The first click ends at the cancelled save dialog and
  // asks no question, so the queued No is still there for the second click, which does get a file
  // name. The backup file must then be missing, as it may be written only after the question is
  // accepted.
  void aDeclinedOrRefusedRepairWritesNothing() {
    TCheckWindow w(CutShort);
    const std::vector<std::uint8_t> aBefore = w.pFixture->pCard->aDurable;
    TCheckCardDialog& d = w.OpenCheck();
    QTemporaryDir dir;
    // The save dialog cancelled, then the question answered No.
    w.rDialogs.aAnswers = {QString(), dir.filePath("backup.bin")};
    w.Messages().aAnswers = {TMsgAnswer::No};
    d.btnRepair->click();
    d.btnRepair->click();
    QCOMPARE(w.rDialogs.aAsked.size(), std::size_t(2));
    QVERIFY(!QFile::exists(dir.filePath("backup.bin")));
    // While another operation runs, nothing is asked.
    w.Main().Context().Progress().Start("Busy", false, false);
    d.btnRepair->click();
    d.btnRecover->click();
    w.Main().Context().Progress().Finish();
    // Still 2, so neither click got as far as the save dialog while the progress was taken.
    QCOMPARE(w.rDialogs.aAsked.size(), std::size_t(2));
    QVERIFY(!w.Main().findChild<TRecoverDialog*>());
    QVERIFY(w.pFixture->pCard->aDurable == aBefore);
    QVERIFY(w.Zelto().lCardDamaged());
  }

  // The card is formatted first, so there are objects a full scan would find, and aBefore is taken
  // after the format. An unchanged card and a missing recovery dialog are then due to the
  // cancelling.
  void aCancelledScanOpensNoRecoveryAndWritesNothing() {
    TCheckWindow w([](TMemoryCard&) {});
    w.Commands().actnFormatMMCExecute();
    const std::vector<std::uint8_t> aBefore = w.pFixture->pCard->aDurable;
    TCheckCardDialog& d = w.OpenCheck();
    TFakeProgress rCancelling(1);  // clicked during the first read, seen by the second
    w.Main().SetProgress(&rCancelling);
    d.btnRecover->click();
    // The window's own progress is put back before the test ends: rCancelling is destroyed before
    // w and must not stay in use by the window.
    w.Main().SetProgress(&w.Progress());
    QCOMPARE(rCancelling.aStarts, std::vector<std::string>({"Looking for objects on the card..."}));
    QCOMPARE(rCancelling.intFinishes, 1);
    // Carries out pending deleteLater() calls, so a dialog that was already given up is not found
    // by the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w.Main().findChild<TRecoverDialog*>());
    QVERIFY(w.pFixture->pCard->aDurable == aBefore);
  }

  // A name holding a line feed must not break a finding over two rows.
  void controlCharactersInNamesShowAsQuestionMarks() {
    TCheckWindow w([](TMemoryCard& c) {
      // Entry 0 starts at 512 and its name 16 bytes further on. The 4 bytes include the
      // terminating zero, so the name ends after the X whatever stood there before.
      for (auto* p : {&c.aVisible, &c.aDurable}) std::memcpy(p->data() + 512 + 16, "Z\nX", 4);
    });
    TCheckCardDialog& d = w.OpenCheck();
    QStringList aRows = Rows(*d.lstFindings);
    // Without this an empty list would pass the loop below.
    QVERIFY(!aRows.isEmpty());
    for (const QString& str : aRows) QVERIFY2(!str.contains(QLatin1Char('\n')), qPrintable(str));
    QVERIFY2(aRows.join(QLatin1Char(' ')).contains(QStringLiteral("(\"Z?X\")")), qPrintable(aRows.join('|')));
  }

  // The free pointer is found wrong before the cancelling takes effect, so the summary has one
  // error to report, marked "so far". Repair stays disabled although an error is listed, because
  // the rest of the card was not checked.
  void aCancelledCheckSaysSoAndOffersNoRepair() {
    TCheckWindow w([](TMemoryCard& c) { SetU32(c, 20, 0x00100000); });  // a wrong free pointer
    TFakeProgress rCancelling(1);
    // Set before the check is opened, as the check runs inside OpenCheck().
    w.Main().SetProgress(&rCancelling);
    TCheckCardDialog& d = w.OpenCheck();
    w.Main().SetProgress(&w.Progress());
    QCOMPARE(rCancelling.aStarts, std::vector<std::string>({"Checking the card..."}));
    QCOMPARE(d.lblSummary->text(),
             QString("1 error, 0 notes so far: the check was cancelled, and only part of the card was checked."));
    QVERIFY(!d.btnRepair->isEnabled());
  }

  // A lost catalogue is recovered, not repaired; rows the user unticks stay out.
  void aLostCatalogueIsRecoveredWithoutTheUntickedRows() {
    TCheckWindow w([](TMemoryCard& c) { SetU32(c, 16, 0); });
    TCheckCardDialog& d = w.OpenCheck();
    QVERIFY(Rows(*d.lstFindings)
                .contains("Error | 3 objects found by their header blocks are not in the catalogue; \"Recover "
                          "objects...\" can bring them back."));
    QVERIFY(!d.btnRepair->isEnabled());
    d.btnRecover->click();
    TRecoverDialog* pRecover = w.Main().findChild<TRecoverDialog*>(QStringLiteral("frmRecover"));
    QVERIFY(pRecover);
    QVERIFY(pRecover->btnForget->isEnabled());
    // The rows are in the order of the names, GAMES.ELITE, PLAIN, T.X, so row 1 is PLAIN. It
    // starts ticked and has to be unticked by hand to be left out.
    QCOMPARE(pRecover->lstRecovered->topLevelItem(1)->text(0), QString("PLAIN"));
    QCOMPARE(pRecover->lstRecovered->topLevelItem(1)->checkState(0), Qt::Checked);
    pRecover->lstRecovered->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    QTemporaryDir dir;
    // Writing to the card asks for one file, the backup.
    w.rDialogs.aAnswers = {dir.filePath("backup.bin")};
    pRecover->btnWriteToCard->click();
    QCOMPARE(w.CatalogueLines(), QStringList({"2 GAMES.ELITE", "2 T.X"}));
  }

  // A format empties the catalogue but leaves the objects and their header blocks, from which the
  // recovery list is made. The addresses show the layout: T.X at 0x3FD400 with 1024 bytes ends at
  // 0x3FD800, and PLAIN starts 512 bytes later at 0x3FDA00.
  void recoveryBringsBackTheObjectsOfAFormattedCard() {
    TCheckWindow w([](TMemoryCard&) {});
    w.Commands().actnFormatMMCExecute();
    QCOMPARE(w.CatalogueLines(), QStringList());
    TCheckCardDialog& d = w.OpenCheck();
    d.btnRecover->click();
    TRecoverDialog* pRecover = w.Main().findChild<TRecoverDialog*>(QStringLiteral("frmRecover"));
    QVERIFY(pRecover);
    QCOMPARE(Rows(*pRecover->lstRecovered),
             QStringList({"GAMES.ELITE | 204800 | 0x003CB200 | Tool", "PLAIN | 1536 | 0x003FDA00 | Tool",
                          "T.X | 1024 | 0x003FD400 | Tool"}));
    QCOMPARE(pRecover->lblFound->text(), QString("3 objects found."));
    QVERIFY(pRecover->lstLeftOut->isHidden());

    // A new image first: the card itself stays as it is.
    QTemporaryDir dir;
    // Taken in order: the first name goes to the image button, the second to the backup made
    // before the card is written.
    w.rDialogs.aAnswers = {dir.filePath("new.img"), dir.filePath("backup.bin")};
    w.Messages().aShown.clear();
    pRecover->btnWriteImage->click();
    QVERIFY(QFile::exists(dir.filePath("new.img")));
    QCOMPARE(w.CatalogueLines(), QStringList());

    pRecover->btnWriteToCard->click();
    QCOMPARE(w.CatalogueLines(), QStringList({"2 GAMES.ELITE", "2 PLAIN", "2 T.X"}));
    QVERIFY(w.Node({"Tools", "PLAIN"}));
    QVERIFY(QFile::exists(dir.filePath("backup.bin")));
    QCOMPARE(w.MessageTexts().back(), std::string("The recovered catalogue was written to the card."));
    // The check dialog is still open and has made its report anew on the recovered card.
    QCOMPARE(d.lblSummary->text(), QString("No problems found."));
    // The new image holds each object at the place the card holds it.
    QFile image(dir.filePath("new.img"));
    QVERIFY(image.open(QIODevice::ReadOnly));
    const QByteArray aImage = image.readAll();
    // The image starts at the card's byte 0, so a card address is also an offset in the file.
    for (const PRZelto_CatalogueEntry p : w.Zelto().aCatalogue())
      QCOMPARE(aImage.mid(p->intMMCAddress, p->intSizeInBytes), w.CardBytes(p->intMMCAddress, p->intSizeInBytes));
  }
};

// Makes the QApplication the windows need and runs the test slots. The moc file is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TCheckCardTest)
#include "CheckCardTest.moc"
