// Saving objects to PC files from the object menu: the dialog each object gets, the
// bytes written, the stop question after a cancelled dialog, and the failures.

#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <system_error>

#include "commands/CommandsTestSupport.h"

namespace {

// Runs the object menu's save command in a window over a made-up card, with file dialogs and
// messages answered from lists the test fills beforehand. A test selects tree nodes, triggers the
// action and then compares three records: the dialog setups asked for, the messages shown and the
// files on disk. Dialog answers are used up in the order the objects are offered, so they must be
// in place before the trigger. Two tests call the filter helpers directly, and one runs the real
// Qt dialog in place of the scripted one.
const char kStopQuestion[] =
    "Do you want to completely stop saving the selected object(s)?\n\n"
    "Select YES to cancel saving for all objects or\n"
    "select NO to cancel just this object.";

// Overwrites the first 10 bytes of an ordinary 2048-byte tape object, nine characters and the
// terminator. Type and subtype stay those of a tape, so only the content can tell the save command
// to propose a UEF file.
TRTestObject UEFTape(const std::string& strName) {
  TRTestObject r = TestObject(zelto::kTypeImage, zelto::kImageTape, strName, 2048);
  const char aSignature[] = "UEF File!";
  std::copy(aSignature, aSignature + sizeof aSignature, r.aData.begin());  // with its zero byte
  return r;
}

}  // namespace

class TSaveCommandsTest : public QObject {
  Q_OBJECT

 private:
  // The three sizes differ, so a file that got the wrong object's data would already show in its
  // length.
  static std::vector<TRTestObject> ThreeTools() {
    // Whole sectors: the card keeps object sizes in whole sectors.
    return {TestObject(zelto::kTypeTool, 0, "A", 1024), TestObject(zelto::kTypeTool, 0, "B", 2560),
            TestObject(zelto::kTypeTool, 0, "C", 512)};
  }
  // The order A, B, C matters: the dialogs follow the order of the selection, and the scripted
  // answers are matched to it by position.
  static void SelectTools(TCommandsWindow& w) {
    w.Select({w.Node({"Tools", "A"}), w.Node({"Tools", "B"}), w.Node({"Tools", "C"})});
  }
  // A dialog that was cancelled counts too, because the setup is recorded when the dialog is asked
  // for, not when it is answered.
  static QStringList Titles(const TCommandsWindow& w) {
    QStringList a;
    for (const TRFileDialogSetup& r : w.rDialogs.aAsked) a.append(r.strTitle);
    return a;
  }

 private slots:
  // intIndex counts the filter's label and pattern pairs from 1, so in the image filter 1 is bin,
  // 2 adfs, 3 ssd and 4 uef. The default extension has to agree with the pair chosen.
  void eachObjectGetsTheDialogOfItsKind_data() {
    QTest::addColumn<int>("intMain");
    QTest::addColumn<int>("intSub");
    QTest::addColumn<bool>("lUEF");
    QTest::addColumn<QString>("strTitle");
    QTest::addColumn<bool>("lImageFilter");
    QTest::addColumn<int>("intIndex");
    QTest::addColumn<QString>("strExt");
    QTest::newRow("deleted") << 0 << 2 << false << "Save Deleted object X as..." << false << 1 << "bin";
    QTest::newRow("filing system") << 1 << 2 << false << "Save Filingsystem X as..." << false << 1 << "bin";
    QTest::newRow("tool") << 2 << 0 << false << "Save Tool X as..." << false << 1 << "bin";
    QTest::newRow("DFS") << 3 << 1 << false << "Save Discimage X as..." << true << 3 << "ssd";
    QTest::newRow("ADFS") << 3 << 2 << false << "Save Discimage X as..." << true << 2 << "adfs";
    // This row and the next share type and subtype; the object's first bytes alone move the choice
    // from pair 1 to pair 4.
    QTest::newRow("tape of plain blocks") << 3 << 3 << false << "Save Discimage X as..." << true << 1 << "bin";
    QTest::newRow("tape held as UEF") << 3 << 3 << true << "Save Discimage X as..." << true << 4 << "uef";
    // A subtype with no format of its own falls back to bin but still gets the image filter.
    QTest::newRow("other image subtype") << 3 << 9 << false << "Save Discimage X as..." << true << 1 << "bin";
  }
  void eachObjectGetsTheDialogOfItsKind() {
    QFETCH(int, intMain);
    QFETCH(int, intSub);
    QFETCH(bool, lUEF);
    QFETCH(QString, strTitle);
    QFETCH(bool, lImageFilter);
    QFETCH(int, intIndex);
    QFETCH(QString, strExt);
    // UEFTape sets its own type and subtype, so with lUEF the row's intMain only picks the tree
    // group below and intSub has no effect.
    TRTestObject r = lUEF
                         ? UEFTape("X")
                         : TestObject(static_cast<std::uint8_t>(intMain), static_cast<std::uint8_t>(intSub), "X", 2048);
    TCommandsWindow w({r});
    // Indexed by intMain, so the order must follow the main types 0 to 3, and a row with a higher
    // type needs a new entry here.
    const char* aGroups[] = {"Deleted objects", "Filingsystems", "Tools", "Discs/tapes"};
    w.SelectPath({aGroups[intMain], "X"});
    w.Action("mnuPopupSaveObject")->trigger();
    QCOMPARE(w.rDialogs.aAsked.size(), std::size_t{1});
    const TRFileDialogSetup& rAsked = w.rDialogs.aAsked.front();
    QCOMPARE(rAsked.strTitle, strTitle);
    QCOMPARE(rAsked.strFilter,
             QString(lImageFilter ? "Objects (*.bin)|*.BIN|ADFS (*.adfs)|*.ADFS|DFS singlesided (*.ssd)|*.SSD|"
                                    "Tape (*.uef)|*.UEF|All files (*.*)|*.*"
                                  : "Objects (*.bin)|*.BIN|All files (*.*)|*.*"));
    QCOMPARE(rAsked.intFilterIndex, intIndex);
    QCOMPARE(rAsked.strDefaultExt, strExt);
    QCOMPARE(rAsked.strFileName, QString("X"));
    QVERIFY(w.MessageTexts().empty());
  }

  // The extension is added unless the name already ends in it, in either case. Another suffix
  // counts as part of the name: GAMES.SPACEDEMO becomes GAMES.SPACEDEMO.ssd, since card names may
  // hold dots. The filter for all files adds nothing.
  void aSavedFileGetsTheExtensionOfTheChosenFilter() {
    const struct {
      const char* strPath;
      const char* strFilter;
      const char* strResult;
    } cases[] = {
        {"/tmp/GAMES.SPACEDEMO", "DFS singlesided (*.ssd)", "/tmp/GAMES.SPACEDEMO.ssd"},
        {"/tmp/ELITE.SSD", "DFS singlesided (*.ssd)", "/tmp/ELITE.SSD"},
        {"/tmp/ELITE.ssd", "DFS singlesided (*.ssd)", "/tmp/ELITE.ssd"},
        {"/tmp/TOOL", "Objects (*.bin)", "/tmp/TOOL.bin"},
        {"/tmp/GAMES.X", "All files (*)", "/tmp/GAMES.X"},
        {"/tmp/B.uef", "Tape (*.uef)", "/tmp/B.uef"},
    };
    for (const auto& c : cases) QCOMPARE(WithFilterExtension(c.strPath, c.strFilter), QString(c.strResult));
  }

  // The list alternates labels and patterns. Each pair becomes one Qt filter with its pattern in
  // lower case, and *.* becomes *, because as a wildcard *.* demands a dot in the name.
  void theFilterListBecomesQtNameFilters() {
    QCOMPARE(QtNameFilters("Objects (*.bin)|*.BIN|ADFS (*.adfs)|*.ADFS|All files (*.*)|*.*"),
             QStringList({"Objects (*.bin)", "ADFS (*.adfs)", "All files (*)"}));
    // The pattern comes from the second half of the pair, not from the label: "Odd (*.x)|*.y"
    // gives *.y. Semicolons turn into the spaces Qt expects, and a label without brackets gets
    // them.
    QCOMPARE(QtNameFilters("Images|*.ssd;*.dsd|Odd (*.x)|*.y"), QStringList({"Images (*.ssd *.dsd)", "Odd (*.y)"}));
  }

  // The platform's dialog, answered by the test as a user would.
  void theSaveDialogShowsTheSetupAndReturnsTheChoice() {
    QTemporaryDir dir;
    QWidget parent;
    TQtFileDialogs dialogs(&parent);
    TRFileDialogSetup rSetup;
    rSetup.strTitle = QStringLiteral("Save Discimage ELITE as...");
    rSetup.strFilter = QStringLiteral(
        "Objects (*.bin)|*.BIN|ADFS (*.adfs)|*.ADFS|DFS singlesided (*.ssd)|*.SSD|Tape (*.uef)|*.UEF|All files "
        "(*.*)|*.*");
    rSetup.intFilterIndex = 3;
    rSetup.strDefaultExt = QStringLiteral("ssd");
    rSetup.strFileName = dir.filePath("ELITE");
    for (const bool lAccept : {true, false}) {
      QString strSeenTitle, strSeenFilter, strSeenSuffix;
      // Must be armed before SaveFileName, which blocks in the dialog's own event loop; the timer
      // fires inside that loop and closes the dialog.
      QTimer::singleShot(0, [&] {
        auto* pDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(pDialog);
        strSeenTitle = pDialog->windowTitle();
        strSeenFilter = pDialog->selectedNameFilter();
        strSeenSuffix = pDialog->defaultSuffix();
        // QFileDialog makes accept() protected, while QDialog has it public. The call through the
        // base pointer is still virtual and reaches the file dialog's own version.
        QDialog* pBox = pDialog;
        lAccept ? pBox->accept() : pBox->reject();
      });
      const QString strChosen = dialogs.SaveFileName(rSetup);
      QCOMPARE(strSeenTitle, rSetup.strTitle);
      QCOMPARE(strSeenFilter, QString("DFS singlesided (*.ssd)"));
      QCOMPARE(strSeenSuffix, QString("ssd"));
      // ELITE was proposed without an extension, so the accepted name gains .ssd. A rejected
      // dialog gives an empty string, which the save command takes as a cancel.
      QCOMPARE(strChosen, lAccept ? dir.filePath("ELITE.ssd") : QString());
    }
  }

  // Both kinds of slash become an underscore, so "../X\Y" is proposed as ".._X_Y". The title keeps
  // the object's real name.
  void theProposedNameCannotLeadIntoAnotherFolder() {
    TCommandsWindow w({TestObject(zelto::kTypeFilingSystem, 2, "../X\\Y")});
    w.SelectPath({"Filingsystems", "../X\\Y"});
    w.Action("mnuPopupSaveObject")->trigger();
    QCOMPARE(w.rDialogs.aAsked.front().strFileName, QString(".._X_Y"));
    QCOMPARE(w.rDialogs.aAsked.front().strTitle, QString("Save Filingsystem ../X\\Y as..."));
  }

  void aCancelInTheMiddleAsksWhetherToStop_data() {
    QTest::addColumn<int>("intAnswer");
    QTest::newRow("No: the next object is offered") << int(TMsgAnswer::No);
    QTest::newRow("Yes: saving stops") << int(TMsgAnswer::Yes);
  }
  // With No, A is cancelled, B is written and C is cancelled, which makes three dialogs. With Yes,
  // the answer after A ends the run, so there is one dialog and no b.bin.
  void aCancelInTheMiddleAsksWhetherToStop() {
    QFETCH(int, intAnswer);
    const bool lGoOn = intAnswer == int(TMsgAnswer::No);
    const std::vector<TRTestObject> aObjects = ThreeTools();
    TCommandsWindow w(aObjects);
    QTemporaryDir dir;
    SelectTools(w);
    w.OpenMenu();
    QCOMPARE(w.Action("mnuPopupSaveObject")->text(), QString("Save objects..."));
    // The first dialog is cancelled, B is saved, the last dialog is cancelled too.
    w.rDialogs.aAnswers = {QString(), dir.filePath("b.bin"), QString()};
    w.Messages().aAnswers = {TMsgAnswer(intAnswer)};
    w.Action("mnuPopupSaveObject")->trigger();

    const QStringList aAll = {"Save Tool A as...", "Save Tool B as...", "Save Tool C as..."};
    QCOMPARE(Titles(w), lGoOn ? aAll : aAll.mid(0, 1));
    // One question, after the first dialog only: none follows the last object.
    QCOMPARE(w.Messages().aShown.size(), std::size_t{1});
    QCOMPARE(w.Messages().aShown[0].kind, TMsgKind::Confirmation);
    QCOMPARE(w.Messages().aShown[0].buttons, TMsgButtons::YesNo);
    QCOMPARE(w.Messages().aShown[0].strText, std::string(kStopQuestion));
    QCOMPARE(QFileInfo::exists(dir.filePath("b.bin")), lGoOn);
    if (lGoOn) QCOMPARE(FileBytes(dir.filePath("b.bin")), Bytes(aObjects[1].aData));
  }

  void everySelectedObjectIsWrittenByteForByte() {
    const std::vector<TRTestObject> aObjects = ThreeTools();
    TCommandsWindow w(aObjects);
    QTemporaryDir dir;
    // An existing file is replaced, not appended to.
    QFile old(dir.filePath("a.bin"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Longer than A's 1024 bytes, so leftovers of the old content would show in the comparison.
    old.write(QByteArray(5000, 'x'));
    old.close();
    SelectTools(w);
    // Replaces the selection made just before. C comes ahead of A to show that the order of
    // selection counts, not that of the tree, and the group node gets no dialog.
    w.Select({w.Node({"Tools", "C"}), w.Node({"Tools"}), w.Node({"Tools", "A"})});  // a group among them
    w.rDialogs.aAnswers = {dir.filePath("c.bin"), dir.filePath("a.bin")};
    w.Action("mnuPopupSaveObject")->trigger();
    QCOMPARE(Titles(w), QStringList({"Save Tool C as...", "Save Tool A as..."}));
    QCOMPARE(FileBytes(dir.filePath("c.bin")), Bytes(aObjects[2].aData));
    QCOMPARE(FileBytes(dir.filePath("a.bin")), Bytes(aObjects[0].aData));
    QVERIFY(w.MessageTexts().empty());
    QVERIFY(!w.Zelto().lAnyBytesUnwritten());  // saving changes nothing on the card
  }

  void aFileThatCannotBeCreatedIsReportedAndTheNextObjectOffered() {
    const std::vector<TRTestObject> aObjects = ThreeTools();
    TCommandsWindow w(aObjects);
    QTemporaryDir dir;
    w.Select({w.Node({"Tools", "A"}), w.Node({"Tools", "B"})});
    // The folder "missing" is never made, so creating the file fails with ENOENT.
    const QString strBad = dir.filePath("missing/a.bin");
    w.rDialogs.aAnswers = {strBad, dir.filePath("b.bin")};
    w.Action("mnuPopupSaveObject")->trigger();
    // The whole list is compared, so a failed file must not bring up the stop question that a
    // cancel does.
    QCOMPARE(w.MessageTexts(),
             std::vector<std::string>({"Could not create file '" + QDir::toNativeSeparators(strBad).toStdString() +
                                       "'.\n" + std::generic_category().message(ENOENT)}));
    QCOMPARE(w.Messages().aShown[0].kind, TMsgKind::Error);
    QCOMPARE(FileBytes(dir.filePath("b.bin")), Bytes(aObjects[1].aData));
  }

  // Nothing is left under the chosen name: an empty file would pass for the object, and
  // would have replaced a file that was there.
  void anObjectThatCannotBeReadLeavesNoFile() {
    // Larger than the cache, so that saving reads the card.
    TCommandsWindow w({TestObject(zelto::kTypeTool, 0, "BIG", 300000)});
    QTemporaryDir dir;
    w.SelectPath({"Tools", "BIG"});
    w.rDialogs.aAnswers = {dir.filePath("big.bin")};
    // Set after the selection, because opening the window and selecting may already have read the
    // card. Counting on from intReads puts the failure into the save itself.
    w.pFixture->pCard->intFailReadAt = w.pFixture->pCard->intReads + 1;
    w.Action("mnuPopupSaveObject")->trigger();
    QVERIFY(!w.MessageTexts().empty());
    QCOMPARE(w.MessageTexts().back(), std::string("Could not read from Zelto."));
    QVERIFY(!QFileInfo::exists(dir.filePath("big.bin")));
    // Hidden files are listed as well, so a temporary file left behind would be noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
  }
};

QTEST_MAIN(TSaveCommandsTest)
#include "SaveCommandsTest.moc"
