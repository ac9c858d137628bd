// frmWait: the bar's value, the detail line, the Cancel button and how often the
// dialog lets the user interface breathe.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "gui/shell/PleaseWait.h"

class TProgressDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void theDialogHasItsCaptionPartsAndSize() {
    TfrmWait frmWait;
    QCOMPARE(frmWait.objectName(), QString("frmWait"));
    QCOMPARE(frmWait.windowTitle(), QString("ZeltoExplorer - please wait"));
    // 257 x 109 at 96 dots per inch, wider only when the caption needs it.
    QVERIFY(frmWait.width() >= 257);
    QCOMPARE(frmWait.height(), 109);
    // A dialog: no minimise, maximise or close box; boxes of the run go above it.
    QVERIFY(!(frmWait.windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!(frmWait.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(frmWait.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(frmWait.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(frmWait.windowModality(), Qt::ApplicationModal);
    for (const char* strName : {"lblWaitTxt", "prgrsWait", "lblExtrainfo", "btbtnCancel"})
      QVERIFY2(frmWait.findChild<QWidget*>(strName), strName);
    QCOMPARE(frmWait.btbtnCancel->text(), QString("Cancel"));
    const int intInset = (frmWait.width() - 241) / 2;
    QCOMPARE(frmWait.prgrsWait->geometry(), QRect(intInset, 40, 241, 16));
    QCOMPARE(frmWait.btbtnCancel->geometry(), QRect((frmWait.width() - 75) / 2, 85, 75, 20));
  }

  void startShowsTheTextAndSetsButtonAndBar() {
    TfrmWait frmWait;
    for (bool lCancel : {false, true})
      for (bool lBar : {false, true}) {
        frmWait.Start("Building tree (3 objects)...", lCancel, lBar);
        QVERIFY(frmWait.isVisible());
        // Nothing else of the program takes input until Finish.
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(&frmWait));
        QCOMPARE(frmWait.lblWaitTxt->text(), QString("Building tree (3 objects)..."));
        QVERIFY(frmWait.btbtnCancel->isVisible());
        QCOMPARE(frmWait.btbtnCancel->isEnabled(), lCancel);
        QCOMPARE(frmWait.prgrsWait->isVisible(), lBar);
        QCOMPARE(frmWait.prgrsWait->value(), 0);
        QVERIFY(frmWait.lblExtrainfo->text().isEmpty());
        frmWait.Finish();
        QVERIFY(!frmWait.isVisible());
        QVERIFY(!QApplication::activeModalWidget());
      }
  }

  void theBarIsClampedAndRoundedHalfToEven() {
    TfrmWait frmWait;
    frmWait.SetPumpInterval(0);
    frmWait.Start("Working...", true, true);
    const struct {
      float fltPct;
      const char* strExtra;
      int intBar;
      const char* strLine;
    } cases[] = {
        {150.0f, "", 100, ""},  // full bar, detail line unchanged
        {-5.0f, "x", 0, "x"},  {50.5f, "", 50, "x"},    {51.5f, "y", 52, "y"},
        {99.4f, "", 99, "y"},  {100.0f, "z", 100, "z"},
    };
    for (const auto& c : cases) {
      QVERIFY(!frmWait.UpdateProgress(c.fltPct, c.strExtra));
      QCOMPARE(frmWait.prgrsWait->value(), c.intBar);
      QCOMPARE(frmWait.lblExtrainfo->text(), QString(c.strLine));
    }
    frmWait.Finish();
    QVERIFY(frmWait.lblExtrainfo->text().isEmpty());
  }

  void cancelIsReportedByTheCallAfterTheOneThatSawTheClick() {
    TfrmWait frmWait;
    frmWait.SetPumpInterval(0);
    frmWait.Start("Adding...", true, true);
    // The click waits in the event queue; the first call processes it.
    QMetaObject::invokeMethod(frmWait.btbtnCancel, "click", Qt::QueuedConnection);
    QVERIFY(!frmWait.UpdateProgress(10, {}));
    QVERIFY(frmWait.lCancelPressed());
    QVERIFY(!frmWait.btbtnCancel->isEnabled());  // the request was taken
    QVERIFY(frmWait.UpdateProgress(20, {}));
    QVERIFY(frmWait.UpdateProgress(30, {}));
    // A new Start forgets it.
    frmWait.Start("Again...", true, true);
    QVERIFY(!frmWait.UpdateProgress(10, {}));
    QVERIFY(frmWait.btbtnCancel->isEnabled());
  }

  void escapeIsACancelOnlyWhileCancelIsAllowed() {
    TfrmWait frmWait;
    frmWait.Start("Flushing cache...", false, true);
    QTest::keyClick(&frmWait, Qt::Key_Escape);
    QVERIFY(frmWait.isVisible());
    QVERIFY(!frmWait.lCancelPressed());
    frmWait.Start("Backup...", true, true);
    QTest::keyClick(&frmWait, Qt::Key_Escape);
    QVERIFY(frmWait.isVisible());
    QVERIFY(frmWait.lCancelPressed());
  }

  void eventsAndTheDetailLineRunAtAHumanRate() {
    TfrmWait frmWait;
    frmWait.SetPumpInterval(60 * 60 * 1000);
    frmWait.Start("Building tree (65535 objects)...", true, true);
    // The first call after Start lets the window breathe.
    QVERIFY(!frmWait.UpdateProgress(1, "first"));
    QCOMPARE(frmWait.lblExtrainfo->text(), QString("first"));
    // Later calls move the bar but neither process events nor change the line...
    QMetaObject::invokeMethod(frmWait.btbtnCancel, "click", Qt::QueuedConnection);
    for (int i = 2; i <= 1000; ++i)
      QVERIFY(!frmWait.UpdateProgress(static_cast<float>(i) / 10.0f, "item " + std::to_string(i)));
    QCOMPARE(frmWait.prgrsWait->value(), 100);
    QCOMPARE(frmWait.lblExtrainfo->text(), QString("first"));
    QVERIFY(!frmWait.lCancelPressed());
    // ...unless a box comes up over the dialog: it then names the item in work.
    {
      QWidget box(&frmWait, Qt::Dialog);
      QCOMPARE(frmWait.lblExtrainfo->text(), QString("item 1000"));
    }
    // Once the interval has passed, the click is handled and reported by the next call.
    frmWait.SetPumpInterval(0);
    QVERIFY(!frmWait.UpdateProgress(100, "last"));
    QCOMPARE(frmWait.lblExtrainfo->text(), QString("last"));
    QVERIFY(frmWait.UpdateProgress(100, {}));
  }

  void finishReturnsTheMillisecondsSinceStart() {
    TfrmWait frmWait;
    frmWait.Start("Waiting...", false, false);
    QTest::qWait(30);
    QVERIFY(frmWait.Finish() >= 30);
    QVERIFY(!frmWait.isVisible());
    // Finishing a hidden dialog is harmless.
    frmWait.Finish();
  }
};

QTEST_MAIN(TProgressDialogTest)
#include "ProgressDialogTest.moc"
