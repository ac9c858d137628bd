// Restore through the window: the add dialog shows each restored object, and a row
// the user did not edit goes back to the card under its own name, byte for byte.

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "commands/CommandsTestSupport.h"
#include "gui/add/AddFile.h"

class TRestoreNamesTest : public QObject {
  Q_OBJECT

 private slots:
  void rowsShownButNotEditedKeepTheirNames() {
    const std::vector<TRTestObject> aObjects = {TestObject(zelto::kTypeTool, 0, "MY TOOL", 1024),
                                                TestObject(zelto::kTypeTool, 0, " LEAD", 700),
                                                TestObject(zelto::kTypeTool, 0, "OTHER", 600)};
    TCommandsWindow w(aObjects, 1, 512 * 1024, true, {{"RestorePreFormat", 1}});
    QTemporaryDir dir;
    const QString strIndex = dir.filePath("b.txt");
    w.rDialogs.aAnswers = {strIndex};
    w.Action("actnBackupZelto")->trigger();
    QCOMPARE(w.MessageTexts().back(), std::string("Zelto successfully backed up."));
    w.Messages().aShown.clear();
    w.Messages().aAnswers = {TMsgAnswer::Yes};  // format first
    w.rDialogs.aAnswers = {strIndex};
    int intShown = 0;
    // Every row is shown in turn (the name box drops the space), then OK; "OTHER" is renamed.
    std::function<void()> fnPoll = [&] {
      QTimer::singleShot(10, &w.Main(), [&] {
        auto* pDialog = w.Main().findChild<TfrmAddFile*>();
        if (!pDialog || !pDialog->isVisible()) return fnPoll();
        ++intShown;
        auto* pGrid = pDialog->findChild<QAbstractItemView*>("strnggrdObjects");
        // By card address, OTHER (placed last) is the first row.
        for (int intRow : {1, 2, 0}) pGrid->setCurrentIndex(pGrid->model()->index(intRow, 2));
        auto* pName = pDialog->findChild<QLineEdit*>("edtZeltoName");
        QCOMPARE(pName->text(), QStringLiteral("OTHER"));
        pName->setText(QStringLiteral("RENAMED"));
        pGrid->setCurrentIndex(pGrid->model()->index(2, 2));
        pDialog->findChild<QPushButton*>("btbtnOK")->click();
      });
    };
    fnPoll();
    w.Action("actnRestoreZelto")->trigger();

    QCOMPARE(intShown, 1);
    QCOMPARE(w.MessageTexts().back(), std::string("Restore done."));
    QVERIFY(w.Entry("MY TOOL"));
    QVERIFY(w.Entry(" LEAD"));
    QVERIFY(w.Entry("RENAMED"));
    QVERIFY(!w.Entry("MYTOOL"));
    QCOMPARE(w.CardBytes(*w.Entry("MY TOOL")), Bytes(aObjects[0].aData));
  }
};

QTEST_MAIN(TRestoreNamesTest)
#include "RestoreNamesTest.moc"
