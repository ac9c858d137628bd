// What the window shows at the end of a command and out of the box: the drive chosen
// in Settings at the next reload, the card refreshed before "Restore done.", no update
// check without a server, one homepage, the splash's outline, and a repair backup
// folder that exists.

#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <functional>

#include "commands/CommandsTestSupport.h"
#include "core/commands/Backup.h"
#include "gui/add/AddFile.h"
#include "gui/check/CheckRun.h"
#include "gui/shell/AboutSplash.h"

namespace {

// Messages that run a look at the window when a given text comes up.
class TWatchingMessages final : public TUserMessages {
 public:
  // The text is stored before the callback runs, so the callback already finds it in aTexts. Boxes
  // with only an OK button get OK and all others get Yes, so a command that asks for confirmation
  // carries on without waiting for a user.
  TMsgAnswer Show(TMsgKind, TMsgButtons buttons, const std::string& strText) override {
    aTexts.push_back(strText);
    if (fnOnShow) fnOnShow(strText);
    return buttons == TMsgButtons::OK ? TMsgAnswer::OK : TMsgAnswer::Yes;
  }
  std::vector<std::string> aTexts;
  std::function<void(const std::string&)> fnOnShow;
};

// Drops the files on the add dialog when it opens, runs fnBefore and presses OK.
void AnswerAddDialog(QWidget& rParent, const QStringList& aFiles, std::function<void()> fnBefore = {}) {
  // Call this before triggering the command, because the timer has to fire from the event loop
  // that runs while the dialog is open. The files and fnBefore are captured by value since this
  // function has long returned by then. rParent is the timer's context object, so a destroyed
  // window cancels the pending call.
  QTimer::singleShot(10, &rParent, [&rParent, aFiles, fnBefore] {
    auto* pDialog = rParent.findChild<TfrmAddFile*>();
    // A dialog that is not there yet, or is still hidden, is looked for again 10 ms later, for as
    // long as rParent lives.
    if (!pDialog || !pDialog->isVisible()) return AnswerAddDialog(rParent, aFiles, fnBefore);
    if (!aFiles.isEmpty()) {
      QMimeData rMime;
      QList<QUrl> aUrls;
      for (const QString& s : aFiles) aUrls.append(QUrl::fromLocalFile(s));
      rMime.setUrls(aUrls);
      // Qt hands a drop to the widget that accepted the preceding drag enter, so the enter event
      // has to go first. sendEvent is synchronous, which lets both events point at the local
      // rMime.
      QDragEnterEvent rEnter(QPoint(5, 5), Qt::CopyAction, &rMime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(pDialog, &rEnter);
      QDropEvent rDrop(QPointF(5, 5), Qt::CopyAction, &rMime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(pDialog, &rDrop);
    }
    // Runs after the drop and before OK, when the dialog already holds the files.
    if (fnBefore) fnBefore();
    pDialog->findChild<QPushButton*>("btbtnOK")->click();
  });
}

QString WriteFile(const QTemporaryDir& rDir, const QString& strName, int intSize) {
  QFile file(rDir.filePath(strName));
  // The fill byte depends on the length of the name: "card.img" has 8 characters, so its bytes are
  // 'a' + 8 = 'i'.
  if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(intSize, static_cast<char>(strName.size() + 'a')));
  return file.fileName();
}

}  // namespace

class TWindowOutcomesTest : public QObject {
  Q_OBJECT

 private slots:
  // Fixes the number format, which would otherwise follow the machine's own locale.
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void aDriveChosenInSettingsTakesOverAtTheReload() {
    TTestCard card;
    card.Format();
    TGuiFixture f(card.pCard);
    TRMainWindowServices services = f.Services();
    // The fixture's key names "memcard", so a root node starting with "runcard" proves that the
    // override won. It has to be in the services before the window is constructed, which is why
    // the window is built here and not through Create().
    services.strDriveOverride = "runcard";
    f.pMain = std::make_unique<TfrmMain>(services);
    f.pMain->SetProgress(&f.rProgress);
    f.pMain->show();
    auto* pTree = Control<TObjectTree>(*f.pMain, "treevwObjects");
    QVERIFY(pTree->RootNode()->Text().startsWith("runcard"));
    // Queued before the trigger below, so that it runs while the settings dialog is open and can
    // press its OK button.
    QTimer::singleShot(20, f.pMain.get(), [&f] {
      auto* pDrives = f.pMain->findChild<QComboBox*>("cmboDrives");
      QVERIFY(pDrives);
      const int intItem = pDrives->findData(QString("memcard"));
      pDrives->setCurrentIndex(intItem);
      // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by the
      // user, so the signal is emitted by hand.
      emit pDrives->activated(intItem);
      f.pMain->findChild<QDialog*>("frmSettings")->findChild<QPushButton*>("btbtnOK")->click();
    });
    Control<QAction>(*f.pMain, "mnuToolsSettings")->trigger();
    QVERIFY(pTree->RootNode()->Text().startsWith("runcard"));  // until the reload
    Control<QAction>(*f.pMain, "actnReloadDrive")->trigger();
    QVERIFY2(pTree->RootNode()->Text().startsWith("memcard"), qPrintable(pTree->RootNode()->Text()));
  }

  void restoreDoneComesOverTheRestoredCard() {
    QTemporaryDir dir;
    TTestCard source;
    source.Format({TestObject(zelto::kTypeTool, 0, "BACK")});
    {
      // The backup is made through a store in a scope of its own, which is gone before the window
      // opens on the second card. Only the file b.txt links the two cards.
      TZeltoExplorerSettings rSettings;
      TFakeMessages rMessages;
      TFakeProgress rProgress;
      TZelto objZelto(rSettings, rMessages, MemoryDeviceFactory(source.pCard));
      objZelto.Initialize(262144, "memcard");
      BackupZelto(objZelto, dir.filePath("b.txt").toStdString(), "today", false, rProgress, rMessages);
    }
    TTestCard card;
    card.Format({TestObject(zelto::kTypeTool, 0, "OLD")});
    TGuiFixture f(card.pCard);
    TWatchingMessages messages;
    f.pMessages = &messages;
    // The tree expected at the end has BACK but not OLD, so the restore must replace the card's
    // contents and not add to them.
    f.rKey.SetInteger("RestorePreFormat", 1);
    f.Open();
    TFakeFileDialogs dialogs;
    dialogs.aAnswers = {dir.filePath("b.txt")};
    f.Main().findChild<TObjectCommands*>()->SetFileDialogs(&dialogs);
    QStringList aTreeAtDone;
    // Takes the tree at the moment the message appears. A refresh that came only after the message
    // would still show the old tree here, and if the message never came the list would stay empty
    // and fail the comparison.
    messages.fnOnShow = [&](const std::string& strText) {
      if (strText == "Restore done.") aTreeAtDone = f.TreeLines();
    };
    // No files are dropped; this only presses OK in the add dialog that the restore opens.
    AnswerAddDialog(f.Main(), {});
    Control<QAction>(f.Main(), "actnRestoreZelto")->trigger();
    QCOMPARE(messages.aTexts.back(), std::string("Restore done."));
    QCOMPARE(aTreeAtDone, QStringList({"Deleted objects", "Filingsystems", "Tools", "  BACK", "Discs/tapes"}));
  }

  void withoutAServerTheStartUpCheckSaysNothing() {
    TTestCard card;
    card.Format();
    TGuiFixture f(card.pCard);
    f.rKey.SetInteger("CheckForUpdates", 1);
    f.rKey.SetText("UpdateServer", "");
    // Create() leaves the window hidden, so the spy is connected before the first showing. With
    // Open() a signal emitted during that showing would be missed.
    TfrmMain& frmMain = f.Create();
    QSignalSpy check(&frmMain, &TfrmMain::CheckForUpdatesAtStart);
    frmMain.show();
    QCoreApplication::processEvents();
    QCOMPARE(check.count(), 0);
    QVERIFY(!frmMain.findChild<QDialog*>("frmCheckUpdates"));
    QAction* pItem = Control<QAction>(frmMain, "mnuHelpCheckUpdates");
    QCOMPARE(pItem->text(), QString("Check for &Updates (no update server set)..."));
    QVERIFY(pItem->statusTip().startsWith("No update server is set"));
  }

  void theSplashAndTheUpdateCheckShareOneHomepage() {
    TfrmSplash frmSplash(QDir(TestExeFolder()).filePath("imgs"));
    TMemorySettingsKey rKey;
    TZeltoExplorerSettings rSettings;
    // Nothing was written to this key, so the homepage compared below is the one the settings use
    // by default.
    rSettings.ReadSettingsFromRegistry(rKey, std::string());
    QCOMPARE(frmSplash.strHomepage(), QString::fromStdString(rSettings.strHomepage()));
    frmSplash.show();
    if (frmSplash.strHomepage().isEmpty()) QVERIFY(!frmSplash.lblNameLine2->text().contains("http"));
    // Set after show(), so the label has to follow a later change as well.
    frmSplash.SetHomepage("https://example.org/z");
    QVERIFY(frmSplash.lblNameLine2->text().endsWith(QString(8, ' ') + "https://example.org/z"));
  }

  void theSplashShowsNothingLeftOfTheCard() {
    TfrmSplash frmSplash(QDir(TestExeFolder()).filePath("imgs"));
    const QRegion mask = frmSplash.mask();
    // An empty region contains no point, so without this check the loop below would pass on a
    // splash that has no mask at all.
    QVERIFY(!mask.isEmpty());
    // The card's outline starts at x = 13; nothing of the picture shows left of it.
    for (int y = 0; y < frmSplash.height(); ++y)
      for (int x = 0; x < 12; ++x) QVERIFY2(!mask.contains(QPoint(x, y)), qPrintable(QString("%1,%2").arg(x).arg(y)));
  }

  void theRepairBackupIsProposedInAFolderThatExists() {
    QTemporaryDir dir;
    const QString strImage = WriteFile(dir, "card.img", 512);
    TFakeFileDialogs dialogs;
    // The script has no answers, so the dialog counts as cancelled, but the proposed file name is
    // still recorded in aAsked.
    zelto::gui::AskBackupPath(dialogs, strImage.toStdString());
    QCOMPARE(QFileInfo(dialogs.aAsked.back().strFileName).absolutePath(), QFileInfo(strImage).absolutePath());
    // A device, and no documents folder: home.
    const QByteArray strHome = qgetenv("HOME");
    // HOME points at the temporary folder, which has no documents folder. XDG_CONFIG_HOME is unset
    // because Qt could otherwise read the user's configured folders from there.
    qputenv("HOME", dir.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    zelto::gui::AskBackupPath(dialogs, "/dev/sdz");
    // Restored before the check, since a failing QVERIFY2 returns from the function at once.
    qputenv("HOME", strHome);
    const QFileInfo proposed(dialogs.aAsked.back().strFileName);
    QVERIFY2(proposed.absoluteDir().exists(), qPrintable(proposed.absolutePath()));
  }
};

// QTEST_MAIN creates the QApplication that the widgets need. The .moc include has to follow
// because a Q_OBJECT class is declared in this source file.
QTEST_MAIN(TWindowOutcomesTest)
#include "WindowOutcomesTest.moc"
