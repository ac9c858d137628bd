// frmSplash: its parts and texts, the rule that it closes only once the main
// window is ready, the about window and the home page link.

#include <QLabel>
#include <QTimer>
#include <QtTest>

#include "gui/shell/AboutSplash.h"
#include "support/GuiFixture.h"

// Checks the splash form mostly by calling its timer handler and clicking its parts, so that few
// tests have to wait. Closing hangs on one flag, set through SetMainWindowReady: before it is set,
// ticks and clicks leave the form open and the timer running; afterwards either closes it.
// ShowAbout shows the same form again, modal and with the timer stopped, until a click. The second
// name line stands apart, as a click there calls the opener given to the constructor and closes
// nothing.
class TSplashTest : public QObject {
  Q_OBJECT

 private:
  // Relative to the test program, so the result does not depend on the folder the test is started
  // from.
  static QString Imgs() { return QDir(TestExeFolder()).filePath("imgs"); }

 private slots:
  void theWindowShowsTheCardWithNameAndVersion() {
    TfrmSplash frmSplash(Imgs());
    frmSplash.SetHomepage("http://www.zelto.example/zeltoexplorer");
    frmSplash.show();
    QCOMPARE(frmSplash.size(), QSize(357, 479));
    QVERIFY(frmSplash.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(frmSplash.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!frmSplash.imgMMCCard->pixmap().isNull());
    // White is see-through: the corners around the card, but nothing on the card.
    const QRegion mask = frmSplash.mask();
    // The form is 357 by 479, so these two points lie in its lower left and upper right corners.
    QVERIFY(!mask.contains(QPoint(2, 476)));
    QVERIFY(!mask.contains(QPoint(354, 4)));
    for (int x = 20; x < 340; ++x)
      for (int y : {100, 150, 160, 430, 460})
        QVERIFY2(mask.contains(QPoint(x, y)), qPrintable(QString("%1,%2").arg(x).arg(y)));
    QCOMPARE(frmSplash.lblNameLine1->text(), QString("ZeltoExplorer ") + QStringLiteral(ZELTO_VERSION));
    const QString strLine2 = frmSplash.lblNameLine2->text();
    QVERIFY(strLine2.contains(QString(8, ' ') + "http://"));
    QVERIFY(frmSplash.lblComments->text().isEmpty());
    QCOMPARE(frmSplash.lblNameLine1->geometry().topLeft(), QPoint(24, 424));
    QCOMPARE(frmSplash.lblNameLine2->geometry().topLeft(), QPoint(24, 440));
    QCOMPARE(frmSplash.lblComments->geometry(), QRect(24, 328, 313, 90));
    QCOMPARE(frmSplash.lblNameLine2->cursor().shape(), Qt::PointingHandCursor);
  }

  void ticksAndClicksCloseOnlyOnceTheMainWindowIsReady() {
    // An opener that does nothing, so this test can never start a browser.
    TfrmSplash frmSplash(Imgs(), [](const QString&) {});
    frmSplash.show();
    QVERIFY(frmSplash.tmrCloseForm->isActive());
    QCOMPARE(frmSplash.tmrCloseForm->interval(), 2000);
    frmSplash.tmrCloseFormTimer();
    QTest::mouseClick(frmSplash.imgMMCCard, Qt::LeftButton);
    QTest::mouseClick(frmSplash.lblComments, Qt::LeftButton);
    QTest::mouseClick(frmSplash.lblNameLine1, Qt::LeftButton);
    QVERIFY(frmSplash.isVisible());
    // The timer must go on, or no later tick could close a splash whose main window takes longer
    // than one interval.
    QVERIFY(frmSplash.tmrCloseForm->isActive());

    frmSplash.SetMainWindowReady(true);
    frmSplash.tmrCloseFormTimer();
    QVERIFY(!frmSplash.isVisible());
    QVERIFY(!frmSplash.tmrCloseForm->isActive());  // for good
  }

  void theRunningTimerClosesTheSplashAfterTheLoad() {
    TfrmSplash frmSplash(Imgs());
    frmSplash.show();
    frmSplash.SetMainWindowReady(true);
    QVERIFY(frmSplash.isVisible());
    // One tick comes after 2000 ms, so the limit leaves a second to spare.
    QTRY_VERIFY_WITH_TIMEOUT(!frmSplash.isVisible(), 3000);
  }

  void theMainWindowReadyLetsTheSplashClose() {
    TTestCard card;
    card.Format();
    TGuiFixture f(card.pCard);
    TfrmSplash frmSplash(Imgs());
    frmSplash.show();
    TfrmMain& frmMain = f.Create();
    // Connected before show(), because the signal is sent while the window is being shown; the
    // flag is checked right after, with no event loop in between.
    QObject::connect(&frmMain, &TfrmMain::MainWindowReady, &frmSplash,
                     [&frmSplash] { frmSplash.SetMainWindowReady(true); });
    QVERIFY(!frmSplash.lMainWindowReady());
    frmMain.show();
    QVERIFY(frmSplash.lMainWindowReady());
    QVERIFY(frmMain.lMainWindowReady());
    QTest::mouseClick(frmSplash.imgMMCCard, Qt::LeftButton);
    QVERIFY(!frmSplash.isVisible());
  }

  void aboutStaysUntilClickedWithTheTimerStopped() {
    TfrmSplash frmSplash(Imgs());
    frmSplash.SetMainWindowReady(true);
    frmSplash.tmrCloseFormTimer();  // the start-up splash is gone
    // Both start with the value that fails the test, so a callback that never ran cannot pass.
    bool lWasShowing = false;
    bool lTimerRan = true;
    // Armed before ShowAbout, which returns only once the form is closed; the click in here is
    // what closes it.
    QTimer::singleShot(300, &frmSplash, [&] {
      lWasShowing = frmSplash.isVisible() && frmSplash.isModal();
      lTimerRan = frmSplash.tmrCloseForm->isActive();
      QTest::mouseClick(frmSplash.imgMMCCard, Qt::LeftButton);
    });
    frmSplash.ShowAbout();
    QVERIFY(lWasShowing);
    QVERIFY(!lTimerRan);
    QVERIFY(!frmSplash.isVisible());
    QCOMPARE(frmSplash.lblNameLine1->text(), QString("ZeltoExplorer ") + QStringLiteral(ZELTO_VERSION));
  }

  void theSecondLineOpensTheHomePageAndStays() {
    QStringList aOpened;
    TfrmSplash frmSplash(Imgs(), [&aOpened](const QString& strUrl) { aOpened.append(strUrl); });
    frmSplash.SetHomepage("http://www.zelto.example/zeltoexplorer");
    frmSplash.SetMainWindowReady(true);
    frmSplash.show();
    QTest::mouseClick(frmSplash.lblNameLine2, Qt::LeftButton);
    QCOMPARE(aOpened.size(), 1);
    const QString strLine2 = frmSplash.lblNameLine2->text();
    // The opener gets the address exactly as shown, without the spaces that indent it in the
    // label.
    QCOMPARE(aOpened.first(), strLine2.mid(strLine2.indexOf("http://"), 100));
    QVERIFY(aOpened.first().startsWith("http://"));
    // The main window is ready here, so a click anywhere else on the form would have closed it.
    QVERIFY(frmSplash.isVisible());
  }
};

QTEST_MAIN(TSplashTest)
#include "SplashTest.moc"
