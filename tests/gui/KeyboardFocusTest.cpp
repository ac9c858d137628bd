// The keyboard after the tree is built anew (F5, Reload MMC, the end of an add), with
// the real progress dialog shown and hidden meanwhile: the window keeps it, the tree
// has it, at the node that was current or the nearest one, and the keys work.

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>
#include <QtTest>

#include "commands/CommandsTestSupport.h"
#include "gui/add/AddFile.h"
#include "gui/shell/PleaseWait.h"

namespace {

// The main window on a card of tools, with frmWait as its progress.
class TKeyboardWindow {
 public:
  TKeyboardWindow() {
    FrCard.Format({TestObject(zelto::kTypeTool, 0, "ALPHA"), TestObject(zelto::kTypeTool, 0, "BRAVO"),
                   TestObject(zelto::kTypeTool, 0, "CHARLIE")});
    pFixture = std::make_unique<TGuiFixture>(FrCard.pCard);
    TfrmMain& rMain = pFixture->Create();
    pWait = std::make_unique<TfrmWait>(&rMain);
    pWait->SetPumpInterval(0);
    rMain.SetProgress(pWait.get());
    rMain.show();
    // The user meets the window once the event loop runs.
    QTest::qWait(20);
  }
  ~TKeyboardWindow() {
    pFixture->Main().SetProgress(nullptr);
    pWait.reset();
  }
  TfrmMain& Main() { return pFixture->Main(); }
  TObjectTree& Tree() { return *Control<TObjectTree>(Main(), "treevwObjects"); }
  QString Current() { return Tree().CurrentNode() ? Tree().CurrentNode()->Text() : QString(); }
  // Where the keys go now: the window that has the keyboard and its focused control.
  QString KeyboardAt() {
    QWidget* pActive = QApplication::activeWindow();
    if (pActive != &Main()) return QStringLiteral("window ") + (pActive ? pActive->objectName() : "none");
    QWidget* pFocus = QApplication::focusWidget();
    return pFocus ? pFocus->objectName() : QStringLiteral("no control");
  }
  // A key typed by the user: it goes where the keyboard is.
  void Key(Qt::Key key) {
    QWidget* pTarget = QApplication::focusWidget();
    if (!pTarget) pTarget = QApplication::activeWindow();
    if (pTarget) QTest::keyClick(pTarget, key);
  }

  std::unique_ptr<TGuiFixture> pFixture;
  std::unique_ptr<TfrmWait> pWait;
  TTestCard FrCard;
};

}  // namespace

class TKeyboardFocusTest : public QObject {
  Q_OBJECT

 private slots:
  void theTreeKeepsTheKeyboardAfterEveryRebuild_data() {
    QTest::addColumn<QString>("strHow");
    QTest::newRow("F5") << "F5";
    QTest::newRow("Reload MMC") << "reload";
    QTest::newRow("end of an add") << "add";
    QTest::newRow("Ctrl+S writes the cache") << "write";
  }
  void theTreeKeepsTheKeyboardAfterEveryRebuild() {
    QFETCH(QString, strHow);
    TKeyboardWindow w;
    w.Tree().setFocus();
    w.Tree().expandAll();
    w.Tree().setCurrentItem(w.pFixture->Node({"Tools", "BRAVO"}));
    QCOMPARE(w.KeyboardAt(), QString("treevwObjects"));
    QTemporaryDir dir;
    if (strHow == "F5") {
      w.Key(Qt::Key_F5);
    } else if (strHow == "write") {
      QVERIFY(AddTestObject(w.Main().objZelto(), TestObject(zelto::kTypeTool, 0, "ECHO")));
      QVERIFY(w.Main().objZelto().lAnyBytesUnwritten());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
      QVERIFY(!w.Main().objZelto().lAnyBytesUnwritten());
    } else if (strHow == "reload") {
      Control<QAction>(w.Main(), "actnReloadDrive")->trigger();
    } else {
      QFile file(dir.filePath("DELTA"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(700, 'd'));
      file.close();
      QTimer::singleShot(50, &w.Main(), [&] {
        auto* pDialog = w.Main().findChild<TfrmAddFile*>();
        QVERIFY(pDialog);
        // The file arrives as a drop from the file manager.
        QMimeData rMime;
        rMime.setUrls({QUrl::fromLocalFile(dir.filePath("DELTA"))});
        const QPoint rAt(10, 10);
        QDragEnterEvent rEnter(rAt, Qt::CopyAction, &rMime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pDialog, &rEnter);
        QDropEvent rDrop(QPointF(rAt), Qt::CopyAction, &rMime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pDialog, &rDrop);
        pDialog->findChild<QPushButton*>("btbtnOK")->click();
      });
      w.Key(Qt::Key_Insert);
      QVERIFY(w.pFixture->Node({"Tools", "DELTA"}));
    }
    QCoreApplication::processEvents();
    QCOMPARE(w.KeyboardAt(), QString("treevwObjects"));
    QCOMPARE(w.Current(), QString("BRAVO"));
    // The keys act again: Down moves to the next object.
    w.Key(Qt::Key_Down);
    QCOMPARE(w.Current(), QString("CHARLIE"));
  }

  // The window system hands the keyboard to the progress dialog after it was hidden
  // again (it mapped the dialog late): the keyboard comes back to the tree, and the
  // hidden dialog does not keep it.
  void aLateActivationOfTheHiddenProgressDialogGivesTheKeyboardBack() {
    TKeyboardWindow w;
    w.Tree().setFocus();
    w.Tree().expandAll();
    w.Tree().setCurrentItem(w.pFixture->Node({"Tools", "BRAVO"}));
    QVERIFY(AddTestObject(w.Main().objZelto(), TestObject(zelto::kTypeTool, 0, "ECHO")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!w.Main().objZelto().lAnyBytesUnwritten());
    QVERIFY(!w.pWait->isVisible());
    // The dialog comes and goes once more, and the window system leaves the keyboard
    // with it (the offscreen platform, like a late window manager, gives it back to no one).
    w.pWait->show();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w.pWait.get()));
    w.pWait->hide();
    QTRY_COMPARE(w.KeyboardAt(), QString("treevwObjects"));
    QVERIFY(QGuiApplication::focusWindow() && QGuiApplication::focusWindow()->isVisible());
    w.Key(Qt::Key_Down);
    QCOMPARE(w.Current(), QString("CHARLIE"));
    // The next run shows the dialog again, and the keyboard comes back after it too.
    w.Key(Qt::Key_F5);
    QCoreApplication::processEvents();
    QCOMPARE(w.KeyboardAt(), QString("treevwObjects"));
    QCOMPARE(w.Current(), QString("CHARLIE"));
  }

  void aNodeThatWentLeavesTheNearestOneCurrent() {
    TKeyboardWindow w;
    w.Tree().setFocus();
    w.Tree().expandAll();
    w.Tree().setCurrentItem(w.pFixture->Node({"Tools", "BRAVO"}));
    // Another program leaves the card with ALPHA and CHARLIE only.
    w.FrCard.Format({TestObject(zelto::kTypeTool, 0, "ALPHA"), TestObject(zelto::kTypeTool, 0, "CHARLIE")});
    Control<QAction>(w.Main(), "actnReloadDrive")->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(w.Current(), QString("CHARLIE"));
    QCOMPARE(w.KeyboardAt(), QString("treevwObjects"));
  }
};

QTEST_MAIN(TKeyboardFocusTest)
#include "KeyboardFocusTest.moc"
