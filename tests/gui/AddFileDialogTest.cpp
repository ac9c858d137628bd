// frmAddFile through its controls: the empty list, rows and their kinds, the space
// figures, drops, and the import that OK runs, also with the real progress dialog.

#include <QCheckBox>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include "add/AddFixtures.h"
#include "core/add/FileAnalysis.h"
#include "fakes/CardFixture.h"
#include "fakes/FakeProgress.h"
#include "gui/add/AddFile.h"
#include "gui/card/ObjectIcons.h"
#include "gui/shell/PleaseWait.h"
#include "support/GuiFixture.h"

namespace {

using addfixtures::TBytes;

// What the card keeps of an object: its bytes, zero-filled to whole 512-byte sectors.
TBytes Stored(TBytes a) {
  // Rounds up in whole numbers: 1000 bytes give (1000 + 511) / 512 = 2 sectors, so 1024 bytes,
  // while 16384 is already whole and stays as it is.
  a.resize((a.size() + 511) / 512 * 512, 0);
  return a;
}

// Makes an analysed entry without a file behind it. The main type is the page number plus one: 1
// for "Filingsystem", 2 for "Tool", 3 for "Disc/tape".
TRZelto_RawCatalogueEntry Row(std::uint8_t intMain, std::uint8_t intSub, const std::string& strName,
                              std::uint32_t intLength, const std::string& strPath = "/nowhere/file.bin") {
  TRZelto_RawCatalogueEntry r = zelto::NewRawEntry(strPath);
  r.lAnalyzed = true;
  // All three lengths start out equal. A test that wants an unsquashed disc raises intSizeInBytes
  // afterwards, for example to 204800 over 102400 bytes of data.
  r.intFileLength = r.intUseableDataLength = r.rZeltoCatEntry.intSizeInBytes = intLength;
  r.rZeltoCatEntry.intObjectMaintype = intMain;
  r.rZeltoCatEntry.intObjectSubtype = intSub;
  zelto::SetEntryName(r.rZeltoCatEntry, strName);
  return r;
}

// The cast keeps the low eight bits: with seed 1 the bytes run 1, 32, 63, and byte 9 is 280 - 256
// = 24. Files with different seeds differ from their first byte on, so mixed-up objects are
// noticed.
TBytes Pattern(std::size_t n, int intSeed) {
  TBytes a(n);
  for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<std::uint8_t>(i * 31 + static_cast<std::size_t>(intSeed));
  return a;
}

// The dialog on a formatted memory card, with recorded messages and progress.
struct TDialogFixture {
  // The card size can be chosen so that a test can run out of space. Formatting comes first, as
  // the dialog is built on the card's TZelto.
  explicit TDialogFixture(std::size_t intCardSize = 4 * 1024 * 1024) : rCard(intCardSize) {
    rCard.Formatted();
    pDialog = std::make_unique<TfrmAddFile>(*rCard.pZelto, rCard.rSettings, rCard.rMessages, rProgress);
  }
  // Hidden first because show() does nothing on a visible widget. Each call therefore shows the
  // dialog afresh with the new list, also when a test opens it twice.
  TfrmAddFile& Open(TAddList aList) {
    pDialog->hide();
    pDialog->SetAddList(std::move(aList));
    pDialog->show();
    return *pDialog;
  }
  template <typename T>
  T* Child(const char* strName) const {
    T* p = pDialog->findChild<T*>(QString::fromLatin1(strName));
    if (!p) qFatal("no control %s", strName);
    return p;
  }
  QTableView* Grid() const { return Child<QTableView>("strnggrdObjects"); }
  QString Cell(int intRow, int intColumn) const { return Grid()->model()->index(intRow, intColumn).data().toString(); }
  // Moves the current row through the selection model, as no click or scrolling is needed. The
  // dialog may refuse the move, so a test reads GridRow() afterwards to learn where it ended.
  void SelectRow(int intRow) const {
    Grid()->selectionModel()->setCurrentIndex(Grid()->model()->index(intRow, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  int GridRow() const { return Grid()->selectionModel()->currentIndex().row(); }
  // Sends press and release straight to the grid, which needs no keyboard focus for it. Both are
  // handled before this returns.
  void KeyInGrid(Qt::Key key) const {
    QKeyEvent rPress(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent rRelease(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(Grid(), &rPress);
    QApplication::sendEvent(Grid(), &rRelease);
  }
  QString Name() const { return Child<QLineEdit>("edtZeltoName")->text(); }
  std::vector<std::string> Texts() const { return rCard.rMessages.Texts(); }
  // The object's bytes on the card, as long as its catalogue entry says.
  TBytes CardBytes(const std::string& strName) const {
    for (const PRZelto_CatalogueEntry p : rCard.pZelto->aCatalogue())
      if (zelto::EntryName(*p) == strName) {
        TBytes a(p->intSizeInBytes);
        if (!rCard.pZelto->ReadMMC(a.data(), p->intMMCAddress, p->intSizeInBytes)) return {};
        return a;
      }
    return {};
  }

  // The dialog is declared last so that it is destroyed first, while the card, settings, messages
  // and progress given to it still exist.
  TCardFixture rCard;
  TFakeProgress rProgress;
  std::unique_ptr<TfrmAddFile> pDialog;
};

// What the source of the drag would learn: whether the target took the enter and the drop, and
// which action it settled on.
struct TRDropOutcome {
  bool lEnterAccepted;
  bool lDropAccepted;
  Qt::DropAction action;
};

// A drag from a file manager that offers copy or move, entering the widget and
// dropped on it, as Qt delivers it.
TRDropOutcome DropOn(QWidget* pTarget, const QMimeData& rMime) {
  // The events run in the order enter, move, drop. The enter can't be left out, because Qt passes
  // the later two on to the widget that accepted it.
  const QPoint rAt(pTarget->width() / 2, pTarget->height() / 2);
  QDragEnterEvent rEnter(rAt, Qt::CopyAction | Qt::MoveAction, &rMime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pTarget, &rEnter);
  QDragMoveEvent rMove(rAt, Qt::CopyAction | Qt::MoveAction, &rMime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pTarget, &rMove);
  QDropEvent rDrop(QPointF(rAt), Qt::CopyAction | Qt::MoveAction, &rMime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pTarget, &rDrop);
  // Read only now, after the handlers have run, since they change the events in place.
  return {rEnter.isAccepted(), rDrop.isAccepted(), rDrop.dropAction()};
}

}  // namespace

// Each test builds its own card and dialog, so none depends on what another left behind.
class TAddFileDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the tests. The expected figures are texts with thousands separators, such as
  // "206,912", and would differ under another system locale.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void theDialogHasItsCaptionControlsAndSize() {
    TDialogFixture f;
    TfrmAddFile& d = *f.pDialog;
    QCOMPARE(d.objectName(), QString("frmAddFile"));
    QCOMPARE(d.windowTitle(), QString("ZeltoExplorer - Add objects"));
    // No close box in the title bar; the dialog is left through its buttons or keys.
    QVERIFY(!(d.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(d.isModal());
    QVERIFY(d.minimumWidth() >= 547 && d.minimumHeight() >= 340);
    // The tests find controls by these object names, so a renamed control fails here with its
    // name.
    for (const char* strName :
         {"strnggrdObjects",   "btnSquashAll", "btnExpandAll",     "grpbxDetails", "lblFilenameTxt",
          "lblFilesizeTxt",    "edtZeltoName", "pgctrlObjecttype", "chkbxPatched", "rdbtnAcornDNFS120",
          "rdbtnAcornADFS100", "rdbtnDFS",     "rdbtnADFS",        "rdbtnTAPE",    "chkbxSquash",
          "lblNeeded",         "pnlFree",      "lblFree",          "btbtnOK",      "btbtnCancel"})
      QVERIFY2(d.findChild<QWidget*>(strName), strName);
    auto* pPages = f.Child<QTabWidget>("pgctrlObjecttype");
    QCOMPARE(pPages->tabText(0), QString("Filingsystem"));
    QCOMPARE(pPages->tabText(1), QString("Tool"));
    QCOMPARE(pPages->tabText(2), QString("Disc/tape"));
    QCOMPARE(f.Child<QLineEdit>("edtZeltoName")->maxLength(), 48);
    QStringList aHeaders;
    for (int i = 0; i < 4; ++i) aHeaders << f.Grid()->model()->headerData(i, Qt::Horizontal).toString();
    QCOMPARE(aHeaders, QStringList({"Nr", "Type", "Name", "Size on Zelto"}));
  }

  // The grid has one row while the list has none: that row is only the hint. Delete on it must
  // neither take it away nor touch the empty list, and it brings no message.
  void theEmptyListShowsTheHintAndDisablesOKAndTheBulkButtons() {
    TDialogFixture f;
    f.Open({});
    QCOMPARE(f.Grid()->model()->rowCount(), 1);
    QCOMPARE(f.Cell(0, 2), QString("-rightclick or drop files on this form-"));
    for (const char* strName : {"btbtnOK", "btnSquashAll", "btnExpandAll", "edtZeltoName", "pgctrlObjecttype"})
      QVERIFY2(!f.Child<QWidget>(strName)->isEnabled(), strName);
    f.KeyInGrid(Qt::Key_Delete);
    QCOMPARE(f.pDialog->AddList().size(), std::size_t{0});
    QCOMPARE(f.Cell(0, 2), QString("-rightclick or drop files on this form-"));
    QVERIFY(f.Texts().empty());
  }

  // Leaving a row stores its name, so an empty one has to stop the move: after the message the
  // current row is 0 again and the details still belong to the first file.
  void anEmptyNameKeepsItsRowAndHighlight() {
    TDialogFixture f;
    f.Open({Row(2, 0, "FIRST", 100, "/a/first.bin"), Row(2, 0, "SECOND", 100, "/a/second.bin")});
    QCOMPARE(f.Child<QLabel>("lblFilenameTxt")->text(), QString("/a/first.bin"));
    f.Child<QLineEdit>("edtZeltoName")->clear();
    f.SelectRow(1);
    QCOMPARE(f.Texts(), std::vector<std::string>({"Please enter a name for this object."}));
    QCOMPARE(f.GridRow(), 0);
    QCOMPARE(f.Child<QLabel>("lblFilenameTxt")->text(), QString("/a/first.bin"));
    // A name given, the move goes ahead and the name is stored.
    f.Child<QLineEdit>("edtZeltoName")->setText("RENAMED");
    f.SelectRow(1);
    QCOMPARE(f.GridRow(), 1);
    QCOMPARE(f.Cell(0, 2), QString("RENAMED"));
    QCOMPARE(f.Child<QLabel>("lblFilenameTxt")->text(), QString("/a/second.bin"));
  }

  // Spaces, the delete character 0x7f and everything beyond ASCII are dropped, while "!" and "~",
  // the ends of the kept range, stay. The filter also works on names loaded from a row or set by
  // the program, not just on typed ones.
  void theNameBoxKeepsPrintableCharactersOnly() {
    TDialogFixture f;
    f.Open({Row(2, 0, "Disc Doctor.rom", 100)});
    QCOMPARE(f.Name(), QString("DiscDoctor.rom"));
    // The literal is split after \x7f because the C that follows is a hex digit and would be read
    // as part of the escape.
    f.Child<QLineEdit>("edtZeltoName")
        ->setText(QString("A B\x7f"
                          "C~!") +
                  QChar(0xe9));
    QCOMPARE(f.Name(), QString("ABC~!"));
  }

  // A row that is being deleted needs no valid name, so the empty box must not raise the message
  // that a normal move would.
  void removingTheLastRowWithAnEmptyNameDropsItsEdits() {
    TDialogFixture f;
    f.Open({Row(2, 0, "ONE", 100), Row(2, 0, "TWO", 200), Row(3, 1, "THREE", 102400)});
    f.SelectRow(2);
    f.Child<QLineEdit>("edtZeltoName")->clear();
    f.KeyInGrid(Qt::Key_Delete);
    QVERIFY(f.Texts().empty());
    QCOMPARE(f.pDialog->AddList().size(), std::size_t{2});
    QCOMPARE(f.GridRow(), 1);
    QCOMPARE(f.Name(), QString("TWO"));
    // The controls now work on the row on display, inside the list.
    f.Child<QTabWidget>("pgctrlObjecttype")->setCurrentIndex(2);
    // The edit has to reach entry 1, now on display. A row number left at 2 would point past the
    // end of the two remaining entries.
    f.Child<QRadioButton>("rdbtnTAPE")->click();
    QCOMPARE(f.pDialog->AddList()[1].rZeltoCatEntry.intObjectMaintype, std::uint8_t{3});
    QCOMPARE(f.pDialog->AddList()[1].rZeltoCatEntry.intObjectSubtype, std::uint8_t{3});
    // The neighbour keeps its type, so the change went to one row only.
    QCOMPARE(f.pDialog->AddList()[0].rZeltoCatEntry.intObjectMaintype, std::uint8_t{2});
    // Down to none: the hint row, and the controls do nothing.
    f.KeyInGrid(Qt::Key_Delete);
    f.KeyInGrid(Qt::Key_Delete);
    QCOMPARE(f.pDialog->AddList().size(), std::size_t{0});
    QCOMPARE(f.Cell(0, 2), QString("-rightclick or drop files on this form-"));
    // With no entry behind the controls, a click has nothing to write to and must be harmless.
    f.Child<QCheckBox>("chkbxPatched")->click();
    QVERIFY(!f.Child<QPushButton>("btbtnOK")->isEnabled());
  }

  // 86 and 6 are the unpatched and patched codes of the same ROM: both check the same radio
  // button, and only "Patched" tells them apart.
  void romCodesAndPatchedSurvivePageChangesAndRowMoves() {
    TDialogFixture f;
    f.Open({Row(1, 86, "DFS245", 16384), Row(1, 6, "DFS245P", 16384), Row(2, 0, "TOOL", 100)});
    QVERIFY(f.Child<QRadioButton>("rdbtnAcornDFS245")->isChecked());
    QVERIFY(!f.Child<QCheckBox>("chkbxPatched")->isChecked());
    f.SelectRow(1);
    QVERIFY(f.Child<QRadioButton>("rdbtnAcornDFS245")->isChecked());
    QVERIFY(f.Child<QCheckBox>("chkbxPatched")->isChecked());
    // Passes through a tool row and back. Loading a row sets the radio buttons and the box, and
    // those changes must not be written into an entry as if the user had made them.
    f.SelectRow(2);
    f.SelectRow(0);
    QCOMPARE(f.pDialog->AddList()[0].rZeltoCatEntry.intObjectSubtype, std::uint8_t{86});
    QCOMPARE(f.pDialog->AddList()[1].rZeltoCatEntry.intObjectSubtype, std::uint8_t{6});
    // "Patched" moves the code between its two forms; a radio button picks by it.
    f.Child<QCheckBox>("chkbxPatched")->click();
    QCOMPARE(f.pDialog->AddList()[0].rZeltoCatEntry.intObjectSubtype, std::uint8_t{6});
    // "Patched" is still on from the click before, so the button stores its patched code, 8.
    f.Child<QRadioButton>("rdbtnWatfordDFS144")->click();
    QCOMPARE(f.pDialog->AddList()[0].rZeltoCatEntry.intObjectSubtype, std::uint8_t{8});
    // A tool moved to "Filingsystem" is an unpatched DNFS 1.20, and keeps a typed name.
    f.SelectRow(2);
    // The name is typed before the page changes, to prove that the change of type doesn't reload
    // the box with the old name.
    f.Child<QLineEdit>("edtZeltoName")->setText("TYPED");
    f.Child<QTabWidget>("pgctrlObjecttype")->setCurrentIndex(0);
    const TRZelto_CatalogueEntry& rTool = f.pDialog->AddList()[2].rZeltoCatEntry;
    QCOMPARE(rTool.intObjectMaintype, std::uint8_t{1});
    QCOMPARE(rTool.intObjectSubtype, std::uint8_t{81});
    QCOMPARE(f.Name(), QString("TYPED"));
    QCOMPARE(f.Cell(2, 2), QString("TYPED"));
    QVERIFY(f.Child<QRadioButton>("rdbtnAcornDNFS120")->isChecked());
    QVERIFY(!f.Child<QCheckBox>("chkbxPatched")->isChecked());
  }

  // Three rows for three cases: a DFS disc that can be converted, a tape, and a restored disc that
  // is written as it is. Only the first may change its size.
  void squashAllChangesOnlyDiscsThatAreConverted() {
    TDialogFixture f;
    TRZelto_RawCatalogueEntry rRestored = Row(3, 1, "RESTORED", 102400);
    rRestored.lProcessTransparent = true;
    rRestored.lSquashed = true;
    TRZelto_RawCatalogueEntry rDisc = Row(3, 1, "DISC", 102400);
    // Unsquashed, this disc takes 204800 bytes on the card for 102400 bytes of data, so squashing
    // halves the figure in the grid.
    rDisc.rZeltoCatEntry.intSizeInBytes = 204800;
    f.Open({rDisc, Row(3, 3, "TAPE", 700), rRestored});
    QCOMPARE(f.Cell(0, 3), QString("204,800"));
    f.Child<QPushButton>("btnSquashAll")->click();
    QCOMPARE(f.Texts(), std::vector<std::string>({"Squash all DFS objects?"}));
    QCOMPARE(f.Cell(0, 3), QString("102,400"));
    QCOMPARE(f.Cell(1, 3), QString("700"));
    QVERIFY(f.pDialog->AddList()[0].lSquashed);
    // The question about expanding is answered with Yes in advance, since the click returns only
    // after it was asked.
    f.rCard.rMessages.aAnswers = {TMsgAnswer::Yes};
    f.Child<QPushButton>("btnExpandAll")->click();
    QCOMPARE(f.Cell(0, 3), QString("204,800"));
    QCOMPARE(f.Cell(1, 3), QString("700"));
    // Already squashed and not to be converted: the restored disc keeps both its size and its flag
    // through "Expand all".
    QCOMPARE(f.Cell(2, 3), QString("102,400"));
    QVERIFY(f.pDialog->AddList()[2].lSquashed);
    // A restored disc is written byte for byte: its squash box is off.
    f.SelectRow(2);
    QVERIFY(!f.Child<QCheckBox>("chkbxSquash")->isEnabled());
    f.SelectRow(0);
    QVERIFY(f.Child<QCheckBox>("chkbxSquash")->isEnabled());
    f.Child<QCheckBox>("chkbxSquash")->click();
    QCOMPARE(f.Cell(0, 3), QString("102,400"));
    // As a tape the object counts with its plain data length, and there is nothing left to squash,
    // so the box goes off.
    f.Child<QRadioButton>("rdbtnTAPE")->click();
    QCOMPARE(f.Cell(0, 3), QString("102,400"));
    QVERIFY(!f.Child<QCheckBox>("chkbxSquash")->isEnabled());
  }

  // The needed space is each object rounded up to whole sectors plus 512 bytes, and 64 bytes once:
  // 204800 + 512 for the disc, 1024 + 512 for the tool, and 64 make 206912.
  void theSpaceFiguresAndTheRedPanel() {
    // 512-byte sectors: an unsquashed disc and a 1000-byte tool need 206912 bytes.
    TDialogFixture f(512 * 1024);
    TRZelto_RawCatalogueEntry rDisc = Row(3, 1, "DISC", 102400);
    rDisc.rZeltoCatEntry.intSizeInBytes = 204800;
    f.Open({rDisc, Row(2, 0, "TOOL", 1000)});
    QCOMPARE(f.Child<QLabel>("lblNeeded")->text(), QString("206,912"));
    const TZelto& z = *f.rCard.pZelto;
    // What would be left after the import: the usable size less what is in use, a further 8192
    // bytes and the needed space. It is signed because it can fall below zero.
    const std::int64_t intFree = z.intTotalMMCSizeUsable() - z.intTotalUsed() - 8192 - 206912;
    QCOMPARE(f.Child<QLabel>("lblFree")->text(), QLocale().toString(static_cast<qlonglong>(intFree)));
    QVERIFY(f.Child<QFrame>("pnlFree")->palette().color(QPalette::Window) != QColor(Qt::red));
    // Another full disc does not fit: the panel turns red, OK stays on.
    TRZelto_RawCatalogueEntry rSecond = rDisc;
    zelto::SetEntryName(rSecond.rZeltoCatEntry, "DISC2");
    f.Open({rDisc, rSecond, rSecond, Row(2, 0, "TOOL", 1000)});
    // Two more discs add 2 * 205312 bytes, so 617536 are needed. That is more than the whole card
    // of 524288 bytes, and the figure is negative whatever the card already uses.
    const std::int64_t intShort = z.intTotalMMCSizeUsable() - z.intTotalUsed() - 8192 - (206912 + 2 * (204800 + 512));
    QVERIFY(intShort < 0);
    QCOMPARE(f.Child<QLabel>("lblFree")->text(), QLocale().toString(static_cast<qlonglong>(intShort)));
    QCOMPARE(f.Child<QFrame>("pnlFree")->palette().color(QPalette::Window), QColor(Qt::red));
    // Lack of space is a warning only: the user can still press OK.
    QVERIFY(f.Child<QPushButton>("btbtnOK")->isEnabled());
    // In hex, a negative figure is "-" and its size.
    f.rCard.rSettings.lPropertyShowNumbersInHex = true;
    f.pDialog->hide();
    f.pDialog->show();
    // The size is formatted without its sign, padded to eight digits, and gets the "-" in front,
    // so no two's complement number appears. The needed space, 617536, reads 00096C40.
    QCOMPARE(f.Child<QLabel>("lblFree")->text(),
             QString("-%1").arg(static_cast<qulonglong>(-intShort), 8, 16, QLatin1Char('0')).toUpper());
    QCOMPARE(f.Child<QLabel>("lblNeeded")->text(),
             QString("%1").arg(206912 + 2 * (204800 + 512), 8, 16, QLatin1Char('0')).toUpper());
  }

  // An image with two sides is counted with its full data length, both in the grid and in the
  // needed space, and is never doubled or halved like a disc with one side.
  void aTwoSidedDiscCountsBothSides() {
    TDialogFixture f;
    TTempFolder rFolder;
    const TBytes aSide0 = addfixtures::DFSSide("SIDE0", 800, 102400);
    const TBytes aSide1 = addfixtures::DFSSide("SIDE1", 800, 102400);
    const std::string strPath = rFolder.Write("two.dsd", addfixtures::InterleaveDSD(aSide0, aSide1));
    f.pDialog->AddPaths({QString::fromStdString(strPath)});
    f.pDialog->show();
    QCOMPARE(f.pDialog->AddList().size(), std::size_t{1});
    QVERIFY(f.pDialog->AddList()[0].lMoreThanOneSide);
    const std::uint32_t intLength = f.pDialog->AddList()[0].intUseableDataLength;
    QVERIFY(intLength > 204800);
    QCOMPARE(f.Cell(0, 3), QLocale().toString(intLength));
    // The same sum as for other objects: whole sectors, 512 bytes for the one object, and 64.
    const std::uint32_t intRounded = (intLength + 511) / 512 * 512;
    QCOMPARE(f.Child<QLabel>("lblNeeded")->text(), QLocale().toString(intRounded + 512 + 64));
    // Expanding keeps both sides.
    f.Child<QPushButton>("btnExpandAll")->click();
    QCOMPARE(f.Cell(0, 3), QLocale().toString(intLength));
  }

  // OK looks at rows that were never selected too. It stops at the first nameless one, row 1, with
  // a single message although row 2 has no name either.
  void okChecksEveryNameAndShowsTheFirstRowWithout() {
    TDialogFixture f;
    f.Open({Row(2, 0, "NAMED", 100), Row(2, 0, "", 100, "/a/nameless.bin"), Row(2, 0, "", 100)});
    f.Child<QPushButton>("btbtnOK")->click();
    QCOMPARE(f.Texts(), std::vector<std::string>({"Please enter a name for this object."}));
    QCOMPARE(f.GridRow(), 1);
    QCOMPARE(f.Child<QLabel>("lblFilenameTxt")->text(), QString("/a/nameless.bin"));
    QVERIFY(f.pDialog->isVisible());
    // No progress was started and no status recorded, so the check comes before any writing.
    QVERIFY(f.rProgress.aStarts.empty());
    QVERIFY(f.pDialog->ImportResult().aStatus.empty());
  }

  // Takes two real files through the whole path: analysis by AddPaths(), edits in the controls,
  // OK, and the bytes read back from the card.
  void okWritesEveryObjectByteForByte() {
    TDialogFixture f;
    TTempFolder rFolder;
    const TBytes aTool = Pattern(1000, 1);
    const TBytes aRom = Pattern(16384, 2);
    const std::string strTool = rFolder.Write("tool.bin", aTool);
    const std::string strRom = rFolder.Write("dnfs.rom", aRom);
    f.pDialog->AddPaths({QString::fromStdString(strTool), QString::fromStdString(strRom)});
    f.pDialog->show();
    f.SelectRow(1);
    // Changing the page makes the second file a filing system ROM; the radio button then picks
    // which one. The name is set last and OK follows without a row change, so OK itself has to
    // store it.
    f.Child<QTabWidget>("pgctrlObjecttype")->setCurrentIndex(0);
    f.Child<QRadioButton>("rdbtnAcornDFS226")->click();
    f.Child<QLineEdit>("edtZeltoName")->setText("DFS226");
    f.Child<QPushButton>("btbtnOK")->click();
    QCOMPARE(f.pDialog->result(), int(QDialog::Accepted));
    QVERIFY(!f.pDialog->isVisible());
    QCOMPARE(f.pDialog->ImportResult().intAdded, std::size_t{2});
    QVERIFY(!f.pDialog->ImportResult().lStoppedEarly);
    QCOMPARE(f.CardBytes("tool.bin"), Stored(aTool));
    QCOMPARE(f.CardBytes("DFS226"), Stored(aRom));
    for (const PRZelto_CatalogueEntry p : f.rCard.pZelto->aCatalogue())
      if (zelto::EntryName(*p) == "DFS226") QCOMPARE(p->intObjectSubtype, std::uint8_t{82});
    // Exactly two runs in this order: the analysis when the paths are added and the import on OK.
    QCOMPARE(f.rProgress.aStarts, std::vector<std::string>({"Analyzing 2 files...", "Adding files to Zelto..."}));
  }

  // The folder is walked into its sub-folder, names with a leading dot are skipped for files and
  // folders alike, and the web address is passed over without spoiling the rest of the drop.
  void droppedFilesAreCopiedAndOnlyLocalOnesCount() {
    TDialogFixture f;
    TTempFolder rFolder;
    rFolder.Write("drop/a.bin", Pattern(100, 3));
    rFolder.Write("drop/sub/b.bin", Pattern(200, 4));
    rFolder.Write("drop/.hidden/c.bin", Pattern(300, 5));
    rFolder.Write("drop/.d.bin", Pattern(300, 6));
    const std::string strSpaced = rFolder.Write("with space.bin", Pattern(50, 7));
    f.Open({});
    QMimeData rMime;
    rMime.setUrls({QUrl::fromLocalFile(QString::fromStdString(rFolder.Path("drop"))), QUrl("https://example.org/x.ssd"),
                   QUrl::fromLocalFile(QString::fromStdString(strSpaced))});
    // Dropped on the grid, the drop reaches the dialog.
    const TRDropOutcome rOutcome = DropOn(f.Grid()->viewport(), rMime);
    QVERIFY(rOutcome.lEnterAccepted);
    QVERIFY(rOutcome.lDropAccepted);
    // Copy although the source also offered a move: after a move a file manager may delete the
    // dropped files.
    QCOMPARE(rOutcome.action, Qt::CopyAction);
    QStringList aNames;
    for (const TRZelto_RawCatalogueEntry& r : f.pDialog->AddList())
      aNames << QString::fromStdString(zelto::EntryName(r.rZeltoCatEntry));
    QCOMPARE(aNames, QStringList({"a.bin", "b.bin", "with space.bin"}));
    // The last file added is the one selected. Its entry still holds the name with the space; only
    // the name box leaves it out.
    QCOMPARE(f.GridRow(), 2);
    QCOMPARE(f.Name(), QString("withspace.bin"));
    // Plain text is no file.
    QMimeData rText;
    rText.setText(QString::fromStdString(strSpaced));
    // Text is refused even when it spells the path of an existing file.
    const TRDropOutcome rTextOutcome = DropOn(f.pDialog.get(), rText);
    QVERIFY(!rTextOutcome.lEnterAccepted);
    QVERIFY(!rTextOutcome.lDropAccepted);
    QCOMPARE(f.pDialog->AddList().size(), std::size_t{3});
  }

  // With ZELTO_SCREENSHOT_DIR set (run under a real display), the dialog with rows of
  // each kind is saved there as add-dialog.png; otherwise nothing is written.
  void aPictureOfTheDialogWhenAsked() {
    const QString strFolder = qEnvironmentVariable("ZELTO_SCREENSHOT_DIR");
    if (strFolder.isEmpty()) QSKIP("no picture asked for");
    TDialogFixture f;
    TObjectIconList rIcons;
    rIcons.LoadObjectIcons(TestExeFolder());
    // The fixture's dialog is replaced, as that one was built without icons. This has to happen
    // before Open() fills and shows it.
    f.pDialog =
        std::make_unique<TfrmAddFile>(*f.rCard.pZelto, f.rCard.rSettings, f.rCard.rMessages, f.rProgress, &rIcons);
    TRZelto_RawCatalogueEntry rDisc = Row(3, 1, "Acornsoft.ELITE", 102400, "/home/me/Discs/Acornsoft/Elite.ssd");
    rDisc.rZeltoCatEntry.intSizeInBytes = 204800;
    TRZelto_RawCatalogueEntry rSquashed = Row(3, 1, "Superior.REPTON", 40960, "/home/me/Discs/Superior/Repton.ssd");
    rSquashed.lSquashed = true;
    f.Open({rDisc, rSquashed, Row(3, 2, "HARDDISC", 327680, "/home/me/Discs/hard.adfs"),
            Row(3, 3, "Citadel", 31744, "/home/me/Tapes/Citadel.uef"),
            Row(1, 86, "DFS245", 16384, "/home/me/Roms/dfs245.rom"),
            Row(2, 0, "DiscDoctor.rom", 16384, "/home/me/Roms/Disc Doctor.rom")});
    // A ROM row and then a disc row, so that the pictures show two different pages. The waits let
    // the window paint before it is grabbed.
    f.SelectRow(4);
    QTest::qWait(200);
    QVERIFY(f.pDialog->grab().save(strFolder + "/add-dialog.png"));
    f.SelectRow(0);
    QTest::qWait(200);
    QVERIFY(f.pDialog->grab().save(strFolder + "/add-dialog-disc.png"));
  }

  // The import with the real progress dialog inside a real exec(): Escape, the close
  // box, Delete and a drop while it runs change nothing.
  void nothingReachesTheListWhileTheImportRuns() {
    // Built by hand instead of with TDialogFixture, because the dialog needs a progress object of
    // its own kind.
    TCardFixture rCard;
    rCard.Formatted();
    TTempFolder rFolder;
    std::vector<TBytes> aData;
    QStringList aPaths;
    for (int i = 0; i < 5; ++i) {
      // The sizes run from 600 to 1000 bytes and all fill 1024 on the card, so it is the seed,
      // different for each file, that tells the objects apart.
      aData.push_back(Pattern(600 + static_cast<std::size_t>(i) * 100, i));
      aPaths << QString::fromStdString(rFolder.Write("obj" + std::to_string(i) + ".bin", aData.back()));
    }
    const std::string strLate = rFolder.Write("late.bin", Pattern(50, 9));
    TfrmWait frmWait;
    frmWait.SetPumpInterval(0);
    // Before each step, the user tries to interfere; frmWait's event processing
    // delivers what is posted, and sent events arrive at once.
    struct TMeddlingProgress final : public TProgress {
      TfrmWait& rWait;
      TfrmAddFile* pDialog = nullptr;
      std::string strLate;
      int intUpdates = 0;
      std::size_t intListSize = 0;
      bool lStillOpen = true;
      explicit TMeddlingProgress(TfrmWait& r) : rWait(r) {}
      void Start(const std::string& s, bool c, bool p) override { rWait.Start(s, c, p); }
      std::uint32_t Finish() override { return rWait.Finish(); }
      bool UpdateProgress(float flt, const std::string& s) override {
        // Updates outside an import are passed on untouched. pDialog is used without a check, so
        // it must be set before the first update arrives.
        if (pDialog->lImporting()) {
          ++intUpdates;
          QWidget* pGrid = pDialog->findChild<QWidget*>("strnggrdObjects");
          // Posted events are made with new because the event queue takes them over and deletes
          // them; the sent ones below stay on the stack.
          QApplication::postEvent(pDialog, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
          QApplication::postEvent(pGrid, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier));
          QKeyEvent rEscape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          QApplication::sendEvent(pDialog, &rEscape);
          QKeyEvent rDelete(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
          QApplication::sendEvent(pGrid, &rDelete);
          QCloseEvent rClose;
          QApplication::sendEvent(pDialog, &rClose);
          QMimeData rMime;
          rMime.setUrls({QUrl::fromLocalFile(QString::fromStdString(strLate))});
          // One accepted drop or one changed list size is enough: the flag is never set back to
          // true. A list that changed here would no longer match the import that is going through
          // it.
          if (DropOn(pDialog, rMime).lDropAccepted || pDialog->AddList().size() != intListSize) lStillOpen = false;
          if (!pDialog->isVisible()) lStillOpen = false;
        }
        // Called last, so that the posted keys are already waiting when the progress dialog
        // processes events.
        return rWait.UpdateProgress(flt, s);
      }
    } rProgress(frmWait);
    // The dialog and the progress need each other: the dialog takes the progress in its
    // constructor, so the pointer back can be filled in only afterwards.
    TfrmAddFile frmAddFile(*rCard.pZelto, rCard.rSettings, rCard.rMessages, rProgress);
    rProgress.pDialog = &frmAddFile;
    rProgress.strLate = strLate;
    // Analysed before the dialog opens, so that the click below meets a running dialog.
    TAddList aList;
    for (const QString& strPath : aPaths) {
      aList.push_back(zelto::NewRawEntry(strPath.toStdString()));
      // Analysed directly and not through AddPaths(), so no progress is reported before the dialog
      // runs.
      QVERIFY(zelto::AnalyzeFile(aList.back(), rCard.rSettings, rCard.rMessages));
    }
    frmAddFile.SetAddList(std::move(aList));
    rProgress.intListSize = 5;
    // A timer of zero fires only once an event loop runs, here the one inside exec(). Clicking
    // before exec() would import and close a dialog that was not running yet.
    QTimer::singleShot(0, &frmAddFile, [&frmAddFile] { frmAddFile.findChild<QPushButton*>("btbtnOK")->click(); });
    QCOMPARE(frmAddFile.exec(), int(QDialog::Accepted));
    // One update for each of the five objects, which also proves that the disturbance really took
    // place.
    QCOMPARE(rProgress.intUpdates, 5);
    QVERIFY(rProgress.lStillOpen);
    QCOMPARE(frmAddFile.ImportResult().intAdded, std::size_t{5});
    QCOMPARE(frmAddFile.AddList().size(), std::size_t{5});
    QVERIFY(!frmWait.isVisible());
    for (int i = 0; i < 5; ++i) {
      const std::string strName = "obj" + std::to_string(i) + ".bin";
      bool lFound = false;
      for (const PRZelto_CatalogueEntry p : rCard.pZelto->aCatalogue())
        if (zelto::EntryName(*p) == strName) {
          TBytes a(p->intSizeInBytes);
          QVERIFY(rCard.pZelto->ReadMMC(a.data(), p->intMMCAddress, p->intSizeInBytes));
          QCOMPARE(a, Stored(aData[static_cast<std::size_t>(i)]));
          lFound = true;
        }
      // Without this check a missing object would pass unnoticed, as the loop above compares only
      // what it finds.
      QVERIFY2(lFound, strName.c_str());
    }
  }
};

// Supplies main() with a QApplication, which the widgets need, and runs the private slots in the
// order they are declared.
QTEST_MAIN(TAddFileDialogTest)
#include "AddFileDialogTest.moc"
