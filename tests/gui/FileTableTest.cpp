// The files of a disc in the details pane: the table, its commands, and finding files
// across the card.

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "core/commands/DemoCard.h"
#include "gui/view/ObjectDetails.h"
#include "gui/view/ObjectTree.h"
#include "support/GuiFixture.h"

namespace {

// 10 PRINT "HI"
const std::vector<std::uint8_t> kProgram = {0x0D, 0x00, 0x0A, 0x0A, 0xF1, ' ', '"', 'H', 'I', '"', 0x0D, 0xFF};

// The lengths, 300 and 12 bytes, run against the name order, so sorting by name and by length
// gives opposite rows. TheUsersSortStaysAcrossReloads relies on this.
TRTestObject Disc() {
  return {zelto::kTypeImage, zelto::kImageDFS, "GAMES",
          zelto::BuildDFSSide("GAMES", {{'$', "FILE", 0x1900, 0x8023, std::vector<std::uint8_t>(300, 0x41), false},
                                        {'$', "PROG", 0x1900, 0x8023, kProgram, false}})};
}

// A second disc with the same files.
TRTestObject Arcade() {
  // Only the object's name changes; the disc data, with its title GAMES, stays the same. Equal
  // contents let one expected order serve both objects.
  TRTestObject r = Disc();
  r.strName = "ARCADE";
  return r;
}

// Reads the rows in the order shown, which is how the tests see a sort.
QStringList Column(const QTableWidget& r, int intColumn) {
  QStringList a;
  for (int i = 0; i < r.rowCount(); ++i) a.append(r.item(i, intColumn)->text());
  return a;
}

}  // namespace

class TFileTableTest : public QObject {
  Q_OBJECT

 private slots:
  // The steps build on each other: $.FILE is locked, survives a delete, is unlocked and then
  // deleted, which leaves $.PROG as row 0 for the rename. Moving a step changes the rows that
  // later ones expect.
  void TableListsTheFilesAndItsCommandsChangeThem() {
    TTestCard card;
    card.Format({Disc()});
    TGuiFixture f(card.pCard);
    f.Open();
    auto* pTree = Control<TObjectTree>(f.Main(), "treevwObjects");
    pTree->setCurrentItem(f.Node({"Discs/tapes", "GAMES"}), 0, QItemSelectionModel::ClearAndSelect);
    auto* pTable = Control<QTableWidget>(f.Main(), "strnggrdObjectFiles");
    QVERIFY(!pTable->isHidden());
    QCOMPARE(Column(*pTable, 0), (QStringList{"$.FILE", "$.PROG"}));
    // The lengths are six hex digits: 300 is 00012C and 12 is 00000C.
    QCOMPARE(Column(*pTable, 4), (QStringList{"00012C", "00000C"}));

    // List BASIC shows the listing in a read-only view.
    pTable->selectRow(1);
    Control<QAction>(f.Main(), "actnListBasic")->trigger();
    auto* pListing = Control<QPlainTextEdit>(f.Main(), "memoBasicListing");
    // The line number bytes 0x00 0x0A make 10, right-aligned to five places, and the byte 0xF1 is
    // the token for PRINT.
    QCOMPARE(pListing->toPlainText(), QStringLiteral("   10PRINT \"HI\""));
    QVERIFY(pListing->isReadOnly());

    pTable->selectRow(0);
    Control<QAction>(f.Main(), "actnLockFiles")->trigger();
    QCOMPARE(Column(*pTable, 1), (QStringList{"L", ""}));
    // Selected anew before each command, so that no step depends on the selection outlasting the
    // change before it.
    pTable->selectRow(0);
    Control<QAction>(f.Main(), "actnDeleteFiles")->trigger();
    QCOMPARE(f.rMessages.Texts().back(), std::string("The file '$.FILE' on side 0 of 'GAMES' is locked; it is not deleted. Nothing was changed."));
    pTable->selectRow(0);
    Control<QAction>(f.Main(), "actnUnlockFiles")->trigger();
    pTable->selectRow(0);
    Control<QAction>(f.Main(), "actnDeleteFiles")->trigger();
    QCOMPARE(Column(*pTable, 0), (QStringList{"$.PROG"}));

    // Renaming is an edit of the name cell.
    pTable->item(0, 0)->setText(QStringLiteral("NEWNAME"));
    // The name was typed without a directory, and the file stays in $.
    QCOMPARE(Column(*pTable, 0), (QStringList{"$.NEWNAME"}));
  }

  // The user's sort stays when the pane shows the object again or another one.
  void TheUsersSortStaysAcrossReloads() {
    TTestCard card;
    card.Format({Disc(), Arcade()});
    TGuiFixture f(card.pCard);
    f.Open();
    auto* pTree = Control<TObjectTree>(f.Main(), "treevwObjects");
    pTree->setCurrentItem(f.Node({"Discs/tapes", "GAMES"}), 0, QItemSelectionModel::ClearAndSelect);
    auto* pTable = Control<QTableWidget>(f.Main(), "strnggrdObjectFiles");
    QCOMPARE(Column(*pTable, 0), (QStringList{"$.FILE", "$.PROG"}));
    // Ascending by length puts $.PROG with 12 bytes before $.FILE with 300, the reverse of the
    // order at first.
    pTable->sortByColumn(4, Qt::AscendingOrder);  // a click on "Length"
    QCOMPARE(Column(*pTable, 0), (QStringList{"$.PROG", "$.FILE"}));
    pTree->setCurrentItem(f.Node({"Discs/tapes", "ARCADE"}), 0, QItemSelectionModel::ClearAndSelect);
    QCOMPARE(Column(*pTable, 0), (QStringList{"$.PROG", "$.FILE"}));
    Control<QAction>(f.Main(), "actnRefreshTree")->trigger();
    // The node is looked up again after the refresh instead of keeping a pointer from before it.
    pTree->setCurrentItem(f.Node({"Discs/tapes", "GAMES"}), 0, QItemSelectionModel::ClearAndSelect);
    QCOMPARE(Column(*pTable, 0), (QStringList{"$.PROG", "$.FILE"}));
    // A row is about a line of the table's font high, not the style's double height.
    QVERIFY(pTable->rowHeight(0) < 2 * pTable->fontMetrics().height());
  }

  // The pattern pr* finds $.PROG, so case is ignored and the name can match without its directory.
  void FindShowsTheObjectWithTheFileSelected() {
    TTestCard card;
    card.Format({Disc()});
    TGuiFixture f(card.pCard);
    f.Open();
    Control<QAction>(f.Main(), "actnFindFiles")->trigger();
    Control<QLineEdit>(f.Main(), "edtFindPattern")->setText(QStringLiteral("pr*"));
    Control<QPushButton>(f.Main(), "btnFind")->click();
    auto* pFound = Control<QTableWidget>(f.Main(), "strnggrdFoundFiles");
    QCOMPARE(pFound->rowCount(), 1);
    QCOMPARE(pFound->item(0, 0)->text(), QStringLiteral("GAMES"));
    QCOMPARE(pFound->item(0, 2)->text(), QStringLiteral("$.PROG"));
    // Emitting the signal stands in for the user activating the row. It must select the object in
    // the tree and then the file in its table.
    emit pFound->itemActivated(pFound->item(0, 2));
    QCOMPARE(Control<TObjectTree>(f.Main(), "treevwObjects")->CurrentNode()->text(0), QStringLiteral("GAMES"));
    auto* pTable = Control<QTableWidget>(f.Main(), "strnggrdObjectFiles");
    QCOMPARE(pTable->item(pTable->currentRow(), 0)->text(), QStringLiteral("$.PROG"));
  }

  // GAMES is given to Format first, yet ARCADE's files are expected first: the results follow the
  // order of the objects on the card, not that of their creation.
  void FoundFilesComeInTheCardsOrder() {
    TTestCard card;
    card.Format({Disc(), Arcade()});
    TGuiFixture f(card.pCard);
    f.Open();
    Control<QAction>(f.Main(), "actnFindFiles")->trigger();
    Control<QLineEdit>(f.Main(), "edtFindPattern")->setText(QStringLiteral("*"));
    Control<QPushButton>(f.Main(), "btnFind")->click();
    auto* pFound = Control<QTableWidget>(f.Main(), "strnggrdFoundFiles");
    QCOMPARE(Column(*pFound, 0), (QStringList{"ARCADE", "ARCADE", "GAMES", "GAMES"}));
    QCOMPARE(Column(*pFound, 2), (QStringList{"$.FILE", "$.PROG", "$.FILE", "$.PROG"}));
  }
};

QTEST_MAIN(TFileTableTest)
#include "FileTableTest.moc"
