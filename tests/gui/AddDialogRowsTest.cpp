// frmAddFile after a row is removed: the row that moved into its place (or the new
// last row) is selected, shown, keeps typed names and takes Delete like any other;
// and "Squash" is off for an image that holds two sides.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "add/AddFixtures.h"
#include "core/add/FileAnalysis.h"
#include "fakes/CardFixture.h"
#include "fakes/FakeProgress.h"
#include "fakes/TempFolder.h"
#include "gui/add/AddFile.h"

namespace {

// Makes an entry that counts as analysed, for a path where no file is needed. Path and name share
// one string, so a test can recognise a row by its label ("/files/junk.bin") or by its list entry
// ("junk.bin").
TRZelto_RawCatalogueEntry Row(const std::string& strName) {
  TRZelto_RawCatalogueEntry r = zelto::NewRawEntry("/files/" + strName);
  r.lAnalyzed = true;
  r.intFileLength = r.intUseableDataLength = r.rZeltoCatEntry.intSizeInBytes = 100;
  r.rZeltoCatEntry.intObjectMaintype = zelto::kTypeTool;
  zelto::SetEntryName(r.rZeltoCatEntry, strName);
  return r;
}

// The card must be formatted before the dialog is built on it, and the list is set before show(),
// so the first row is already there when the dialog opens.
struct TRowsDialog {
  explicit TRowsDialog(const std::vector<std::string>& aNames) {
    rCard.Formatted();
    pDialog = std::make_unique<TfrmAddFile>(*rCard.pZelto, rCard.rSettings, rCard.rMessages, rProgress);
    TAddList aList;
    for (const std::string& strName : aNames) aList.push_back(Row(strName));
    pDialog->SetAddList(std::move(aList));
    pDialog->show();
  }
  // A missing control ends the run with its name instead of a null pointer in some later line.
  template <typename T>
  T* Child(const char* strName) const {
    T* p = pDialog->findChild<T*>(QString::fromLatin1(strName));
    if (!p) qFatal("no control %s", strName);
    return p;
  }
  QTableView* Grid() const { return Child<QTableView>("strnggrdObjects"); }
  // A click on a row, as the grid's selection takes it.
  void ClickRow(int intRow) const {
    // Column 2 is the name. visualRect() is in viewport coordinates, so the click goes to the
    // viewport, and the row has to be scrolled into view first.
    const QRect rect = Grid()->visualRect(Grid()->model()->index(intRow, 2));
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, rect.center());
  }
  void Delete() const {
    Grid()->setFocus();
    QTest::keyClick(Grid(), Qt::Key_Delete);
  }
  // Gives -1 unless exactly one row is selected, so a lost selection and a double one both fail a
  // comparison with a row number.
  int Highlighted() const {
    const QModelIndexList a = Grid()->selectionModel()->selectedRows();
    return a.size() == 1 ? a.front().row() : -1;
  }
  QString Shown() const { return Child<QLabel>("lblFilenameTxt")->text(); }
  void Type(const QString& strName) const {
    // With the old text selected, the first key replaces it. Real key events are used so that the
    // box reports an edit by the user, which setText() would not.
    QLineEdit* pName = Child<QLineEdit>("edtZeltoName");
    pName->selectAll();
    QTest::keyClicks(pName, strName);
  }
  // Reads the dialog's list and not the grid, so it shows what an import would be given.
  QStringList Names() const {
    QStringList a;
    for (const TRZelto_RawCatalogueEntry& r : pDialog->AddList())
      a.append(QString::fromStdString(zelto::EntryName(r.rZeltoCatEntry)));
    return a;
  }

  // Members are destroyed in reverse order: the dialog, declared last, goes before the card and
  // the progress it was built with.
  TCardFixture rCard;
  TFakeProgress rProgress;
  std::unique_ptr<TfrmAddFile> pDialog;
};

}  // namespace

class TAddDialogRowsTest : public QObject {
  Q_OBJECT

 private slots:
  // Removing row 1 of three moves junk.bin from row 2 to row 1. The name typed there must land in
  // that entry, and it is checked after a move to row 0, when the edit has to be stored.
  void theRowThatMovesUpIsShownAndKeepsItsEdits() {
    TRowsDialog d({"first.bin", "second.bin", "junk.bin"});
    d.ClickRow(1);
    d.Delete();
    QCOMPARE(d.Names(), QStringList({"first.bin", "junk.bin"}));
    QCOMPARE(d.Highlighted(), 1);
    QCOMPARE(d.Shown(), QString("/files/junk.bin"));
    d.Type("KEPT");
    d.ClickRow(0);
    QCOMPARE(d.Names(), QStringList({"first.bin", "KEPT"}));
    QCOMPARE(d.Shown(), QString("/files/first.bin"));
  }

  // Row 0 stays the selected row while its content changes: r2.bin after the first Delete, r3.bin
  // after the second.
  void removingTheFirstRowShowsTheOneThatTookItsPlace() {
    TRowsDialog d({"r1.bin", "r2.bin", "r3.bin", "r4.bin", "r5.bin"});
    d.ClickRow(0);
    d.Delete();
    QCOMPARE(d.Highlighted(), 0);
    QCOMPARE(d.Shown(), QString("/files/r2.bin"));
    // A second Delete removes the row on display, nothing else.
    d.Delete();
    QCOMPARE(d.Names(), QStringList({"r3.bin", "r4.bin", "r5.bin"}));
    QCOMPARE(d.Highlighted(), 0);
    QCOMPARE(d.Shown(), QString("/files/r3.bin"));
  }

  // Row 298 is t299.bin, since rows count from 0 and names from 1. Once it is gone, t300.bin moves
  // from 298 + 1 to 298 and is the last of 299 rows.
  void theNewLastRowOfALongListTakesDeleteAndEdits() {
    std::vector<std::string> aNames;
    for (int i = 1; i <= 300; ++i) aNames.push_back("t" + std::to_string(i) + ".bin");
    TRowsDialog d(aNames);
    d.Grid()->scrollToBottom();
    d.ClickRow(298);
    d.Delete();
    QCOMPARE(d.Highlighted(), 298);
    QCOMPARE(d.Shown(), QString("/files/t300.bin"));
    d.Type("LASTONE");
    // OK hands the import the list with the edited name (the files themselves are
    // not there, so nothing reaches the card).
    d.Child<QPushButton>("btbtnOK")->click();
    QCOMPARE(d.pDialog->result(), int(QDialog::Accepted));
    QCOMPARE(d.pDialog->AddList().size(), std::size_t{299});
    QCOMPARE(QString::fromStdString(zelto::EntryName(d.pDialog->AddList().back().rZeltoCatEntry)), QString("LASTONE"));
    // The row above must keep its own name: an edit stored one row off would show here.
    QCOMPARE(QString::fromStdString(zelto::EntryName(d.pDialog->AddList()[297].rZeltoCatEntry)), QString("t298.bin"));
  }

  // Nothing moves up when the last row goes, so the selection has to step back: from row 2 to 1,
  // then to 0.
  void theLastRowRemovedLeavesTheNewLastOneWorking() {
    TRowsDialog d({"a.bin", "b.bin", "c.bin"});
    d.ClickRow(2);
    d.Delete();
    QCOMPARE(d.Highlighted(), 1);
    QCOMPARE(d.Shown(), QString("/files/b.bin"));
    d.Delete();
    QCOMPARE(d.Names(), QStringList({"a.bin"}));
    QCOMPARE(d.Shown(), QString("/files/a.bin"));
  }

  // Uses real image files through AddPaths(), because it is the analysis that sets
  // lMoreThanOneSide. The box must follow the selected row both ways: off for row 0, on for row 1,
  // and off again on the return.
  void squashIsOffForAnImageOfTwoSides() {
    TCardFixture rCard;
    rCard.Formatted();
    TFakeProgress rProgress;
    TfrmAddFile dialog(*rCard.pZelto, rCard.rSettings, rCard.rMessages, rProgress);
    TTempFolder rFolder;
    const addfixtures::TBytes aSide0 = addfixtures::DFSSide("SIDE0", 800, 102400);
    const addfixtures::TBytes aSide1 = addfixtures::DFSSide("SIDE1", 800, 102400);
    const std::string strTwo = rFolder.Write("two.dsd", addfixtures::InterleaveDSD(aSide0, aSide1));
    const std::string strOne = rFolder.Write("one.ssd", aSide0);
    dialog.AddPaths({QString::fromStdString(strTwo), QString::fromStdString(strOne)});
    dialog.show();
    auto* pSquash = dialog.findChild<QCheckBox*>("chkbxSquash");
    QVERIFY(dialog.AddList()[0].lMoreThanOneSide);
    QVERIFY(!pSquash->isEnabled());
    auto* pGrid = dialog.findChild<QTableView*>("strnggrdObjects");
    pGrid->selectionModel()->setCurrentIndex(pGrid->model()->index(1, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(pSquash->isEnabled());
    pGrid->selectionModel()->setCurrentIndex(pGrid->model()->index(0, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(!pSquash->isEnabled());
  }
};

// Runs the private slots as tests under a QApplication. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TAddDialogRowsTest)
#include "AddDialogRowsTest.moc"
