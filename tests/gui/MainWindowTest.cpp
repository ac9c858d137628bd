// The main window's life: start-up with every card state, the settings read at
// the first showing, the menus, the placement, reload, and the write-back at exit.

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <new>

#include "core/card/Zelto.h"
#include "gui/view/ObjectDetails.h"
#include "gui/view/ObjectTree.h"
#include "support/GuiFixture.h"

namespace {

// Runs the real main window against a card held in memory and a settings key that records what the
// program writes, so a test can look at both sides after each step. A test prepares the card and
// the settings first, because the window reads them when it is shown for the first time. Create()
// leaves the window hidden for tests that must attach a spy or look at it beforehand, while Open()
// hands it over already started. The tests then trigger the named actions or call the window's
// handlers, and compare the tree, the recorded messages, the stored values and the bytes on the
// card.
QStringList Captions(const QMenu* pMenu) {
  QStringList a;
  for (const QAction* pAction : pMenu->actions()) a.append(pAction->isSeparator() ? "-" : pAction->text());
  return a;
}

// Looks only for the name in the record of writes and ignores the value, so a value written back
// unchanged still counts. Values a test puts in with SetInteger do not count: the placement test
// presets PosWindowLeft and still expects false here.
bool Wrote(const TMemorySettingsKey& rKey, const std::string& strName) {
  for (const auto& r : rKey.aWrites())
    if (r.strName == strName) return true;
  return false;
}

}  // namespace

// Qt Test calls each private slot as a test of its own. Each one builds its own card and settings,
// so no test relies on what another left behind.
class TMainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startWithoutADriveShowsNoBoxAndAnEmptyTree() {
    TTestCard card;
    TGuiFixture f(card.pCard);
    // With no drive name stored there is nothing to open, which is a different case from a drive
    // that fails to open: no message, and a root node that says so.
    f.rKey.Remove("MMCDrive");
    TfrmMain& frmMain = f.Create();
    // The spy has to be connected before show(), since the signal comes out during that call. The
    // count is already 1 right after it, without the event loop having run.
    QSignalSpy ready(&frmMain, &TfrmMain::MainWindowReady);
    QVERIFY(!frmMain.lMainWindowReady());
    frmMain.show();
    QCOMPARE(ready.count(), 1);
    QVERIFY(frmMain.lMainWindowReady());
    QVERIFY(f.rMessages.aShown.empty());
    QCOMPARE(Control<TObjectTree>(frmMain, "treevwObjects")->RootNode()->Text(), QString("(no device defined)"));
    QVERIFY(frmMain.StatusText().isEmpty());
    QCOMPARE(frmMain.windowTitle(), QString("ZeltoExplorer"));
  }

  void aDriveThatDoesNotOpenShowsTheErrorThenTheEmptyWindow() {
    TTestCard card;
    // Must be set before the window opens, because the device is opened during the first showing.
    // The failure gives one error message, and the window still becomes ready, with the drive's
    // name in the root node.
    card.pCard->lRefuseOpen = true;
    TGuiFixture f(card.pCard);
    TfrmMain& frmMain = f.Open();
    QCOMPARE(f.rMessages.Texts(),
             std::vector<std::string>({"Error - Could not open device 'memcard'\nNo such device"}));
    QCOMPARE(f.rMessages.aShown[0].kind, TMsgKind::Error);
    QCOMPARE(Control<TObjectTree>(frmMain, "treevwObjects")->RootNode()->Text(), QString("memcard (no MMC present)"));
    QVERIFY(frmMain.lMainWindowReady());
  }

  void theFirstShowingReadsTheSettingsAndWritesThemAllBack() {
    TTestCard card;
    card.Format({TestObject(zelto::kTypeImage, zelto::kImageDFS, "A.B.C")});
    TGuiFixture f(card.pCard);
    // Two node breaks let the name A.B.C split at both dots, giving the path A, B, C below the
    // group that is looked up further down.
    f.rKey.SetInteger("ViewerMaxNodebreaks", 2);
    TfrmMain& frmMain = f.Create();
    QCOMPARE(frmMain.objSettings().intTreeMaxNodeBreaks(), std::uint8_t{0});  // still all zero
    frmMain.show();
    QCOMPARE(frmMain.objSettings().intTreeMaxNodeBreaks(), std::uint8_t{2});
    // 262144 is 256 * 1024. The test sets no cache size itself, so this value comes from loading
    // and not from the all-zero state before it.
    QCOMPARE(frmMain.objSettings().intMMCCacheSize(), std::uint32_t{262144});
    QVERIFY(f.Node({"Discs/tapes", "A", "B", "C"}));
    for (const char* strName : {"MMCDrive", "CacheSize", "ViewerMaxNodebreaks", "CheckForUpdates", "EmulatorCLO"})
      QVERIFY2(Wrote(f.rKey, strName), strName);
    // A second showing does not load again.
    const std::size_t intWrites = f.rKey.aWrites().size();
    // Loading writes the settings back, so an unchanged number of writes shows that the second
    // showing did not load them again.
    frmMain.hide();
    frmMain.show();
    QCOMPARE(f.rKey.aWrites().size(), intWrites);
  }

  void theUpdateCheckRunsAtStartOnlyWhenTheSettingAsks() {
    TTestCard card;
    card.Format();
    // The loop value is both the stored setting and the expected number of signals: 0 gives no
    // signal and no dialog, 1 gives one of each. The fixture is built inside the loop, so each
    // round has a window that has not been shown before.
    for (int intCheck : {0, 1}) {
      TGuiFixture f(card.pCard);
      f.rKey.SetInteger("CheckForUpdates", intCheck);
      // A server on this machine that refuses the connection at once.
      f.rKey.SetText("UpdateServer", "http://127.0.0.1:9");
      TfrmMain& frmMain = f.Create();
      QSignalSpy check(&frmMain, &TfrmMain::CheckForUpdatesAtStart);
      frmMain.show();
      QCOMPARE(check.count(), intCheck);
      // The dialog opens once the event loop runs, after the window's first paint.
      QVERIFY(!frmMain.findChild<QDialog*>("frmCheckUpdates"));
      QCoreApplication::processEvents();
      QDialog* pCheck = frmMain.findChild<QDialog*>("frmCheckUpdates");
      QCOMPARE(pCheck != nullptr && pCheck->isVisible(), intCheck == 1);
      // In the round with a dialog, the timer that closes it starts only some time after it opens,
      // so the test polls for it. A check started from the menu leaves this timer stopped, as the
      // next test shows.
      if (pCheck) QTRY_VERIFY(pCheck->findChild<QTimer*>("tmrCloseWindow")->isActive());
    }
  }

  void theMenusOfferSettingsAndTheUpdateCheck() {
    TTestCard card;
    card.Format();
    TGuiFixture f(card.pCard);
    f.rKey.SetText("UpdateServer", "http://127.0.0.1:9");
    TfrmMain& frmMain = f.Open();
    const QStringList aTools = Captions(Control<QMenu>(frmMain, "mnuTools"));
    // Takes the last two captions only, so commands added further up in the menu do not disturb
    // the test. Settings has to stay last, behind a separator.
    QCOMPARE(aTools.mid(aTools.size() - 2), (QStringList{"-", "&Settings..."}));
    QCOMPARE(Captions(Control<QMenu>(frmMain, "mnuHelp")), (QStringList{"Check for &Updates...", "-", "&About"}));
    // From the menu the check stays open until the user closes it.
    Control<QAction>(frmMain, "mnuHelpCheckUpdates")->trigger();
    QDialog* pCheck = Control<QDialog>(frmMain, "frmCheckUpdates");
    QVERIFY(pCheck->isVisible());
    QVERIFY(!pCheck->findChild<QTimer*>("tmrCloseWindow")->isActive());
    pCheck->reject();
  }

  // Keeps two drive names apart: the override decides which card is opened, the stored MMCDrive is
  // what the settings show and save. If the override leaked into the settings, OK in the dialog
  // would store it for good.
  void aDriveGivenForTheRunIsNeverStored() {
    TTestCard card;
    card.Format();
    TGuiFixture f(card.pCard);
    f.rKey.SetText("MMCDrive", "/dev/configured");
    TRMainWindowServices services = f.Services();
    services.strDriveOverride = "memcard";
    // The list offers neither the configured drive nor the override, so the configured name has to
    // survive OK although it is not among the candidates.
    services.fnCandidateDrives = [] {
      TRCandidateDrives r;
      r.aDrives = {"/dev/sdb"};
      return r;
    };
    // Built directly, since the changed services must be there at construction. It is declared
    // after the fixture and so destroyed before it, which matters because it uses the fixture's
    // progress object.
    TfrmMain frmMain(services);
    frmMain.SetProgress(&f.rProgress);
    frmMain.show();
    // The run's card is open and named in the tree ...
    QVERIFY(frmMain.objZelto().lValidZelto());
    QVERIFY(Control<QTreeWidget>(frmMain, "treevwObjects")->topLevelItem(0)->text(0).startsWith("memcard"));
    // ... while the settings, and OK in their dialog, keep the configured drive.
    QCOMPARE(frmMain.objSettings().strMMCDrive(), std::string("/dev/configured"));
    // Queued before the action is triggered: the modal dialog runs its own event loop, and the
    // click on OK has to come from inside it.
    QTimer::singleShot(0, [] {
      QWidget* pDialog = QApplication::activeModalWidget();
      QVERIFY(pDialog && pDialog->objectName() == "frmSettings");
      pDialog->findChild<QPushButton*>("btbtnOK")->click();
    });
    Control<QAction>(frmMain, "mnuToolsSettings")->trigger();
    QCOMPARE(f.rKey.aValues().at("MMCDrive").strText, std::string("/dev/configured"));
  }

  void menusAndObjectNames() {
    TTestCard card;
    card.Format();
    TGuiFixture f(card.pCard);
    TfrmMain& frmMain = f.Open();
    QCOMPARE(Captions(Control<QMenu>(frmMain, "mnuFile")),
             QStringList({"Reload MMC", "&Write changes to card", "-", "E&xit"}));
    QCOMPARE(Control<QAction>(frmMain, "actnWriteCache")->shortcut(), QKeySequence(QKeySequence::Save));
    QVERIFY(Captions(Control<QMenu>(frmMain, "mnuHelp")).contains("&About"));
    QVERIFY(Captions(Control<QMenu>(frmMain, "mnuPopup")).contains("Refresh Tree"));
    // The Tools menu stays out of the menu bar while it has no command.
    QMenu* mnuTools = Control<QMenu>(frmMain, "mnuTools");
    // Fetched before the menu is cleared and used again afterwards. QMenu::clear() deletes actions
    // that the menu owns and no other widget shows, so this action must not depend on the menu
    // alone.
    QAction* actnFormatMMC = Control<QAction>(frmMain, "actnFormatMMC");
    mnuTools->clear();
    QVERIFY(!mnuTools->menuAction()->isVisible());
    mnuTools->addAction(actnFormatMMC);
    QVERIFY(mnuTools->menuAction()->isVisible());
    mnuTools->removeAction(actnFormatMMC);
    QVERIFY(!mnuTools->menuAction()->isVisible());
    // These object names are a contract: tests and other lookups find the controls by them, so
    // renaming one breaks the lookup at run time and not at compile time.
    for (const char* strName : {"treevwObjects", "pnlCacheStatus", "pnlMMCBlockUsage", "imgMMCBlockUsage",
                                "grpbxMMCInfo", "memoObjectDetails", "tbctrlObjectDetails", "lblObjectType",
                                "lblObjectMMCPosition", "lblObjectSize", "lblObjectFullname"})
      QVERIFY2(frmMain.findChild<QWidget*>(strName), strName);
    for (const char* strName : {"actnReloadDrive", "actnRefreshTree", "actnAddObjects", "actnDeleteObjects",
                                "actnRemoveDeletedObjects", "actnFormatMMC", "actnBackupZelto", "actnRestoreZelto"})
      QVERIFY2(frmMain.findChild<QAction*>(strName), strName);
    QCOMPARE(frmMain.minimumHeight(), 350);
    QCOMPARE(Control<TObjectTree>(frmMain, "treevwObjects")->minimumWidth(), 120);
    QCOMPARE(Control<TObjectDetails>(frmMain, "grpbxObjectInfo")->minimumWidth(), 396);
    QCOMPARE(Control<QSplitter>(frmMain, "splttrMain")->handleWidth(), 2);
  }

  void thePlacementIsRestoredAndSavedAtClose() {
    TTestCard card;
    card.Format();
    TGuiFixture f(card.pCard);
    f.rKey.SetInteger("PosWindowLeft", 40);
    f.rKey.SetInteger("PosWindowTop", 30);
    f.rKey.SetInteger("PosWindowWidth", 900);
    f.rKey.SetInteger("PosWindowHeight", 600);
    f.rKey.SetInteger("PosSplitterLeft", 300);
    TfrmMain& frmMain = f.Open();
    QCOMPARE(frmMain.geometry(), QRect(40, 30, 900, 600));
    QCOMPARE(Control<TObjectTree>(frmMain, "treevwObjects")->width(), 300);
    // Restoring a placement must not store it again; the values are written at close.
    QVERIFY(!Wrote(f.rKey, "PosWindowLeft"));

    frmMain.setGeometry(50, 60, 800, 500);
    // 200 + 592 and the handle of 2 make 794, which leaves 6 of the window's 800 pixels for what
    // surrounds the splitter. If the sizes did not add up to the room there is, QSplitter would
    // share out the difference and the left side would no longer be exactly 200.
    Control<QSplitter>(frmMain, "splttrMain")->setSizes({200, 592});
    frmMain.close();
    const auto& values = f.rKey.aValues();
    QCOMPARE(values.at("PosWindowState").intNumber, 0);
    QCOMPARE(values.at("PosWindowLeft").intNumber, 50);
    QCOMPARE(values.at("PosWindowTop").intNumber, 60);
    QCOMPARE(values.at("PosWindowWidth").intNumber, 800);
    QCOMPARE(values.at("PosWindowHeight").intNumber, 500);
    QCOMPARE(values.at("PosSplitterLeft").intNumber, 200);
  }

  void exitWritesBackButDoesNotSaveThePlacement() {
    TTestCard card;
    card.Format({TestObject(zelto::kTypeTool, 0, "TOOL")});
    TGuiFixture f(card.pCard);
    // The program's own exit: Qt ends the loop and closes the windows on the way.
    TRMainWindowServices services = f.Services();
    // Takes out the fixture's exit function so that the window's own way of ending the program is
    // what runs.
    services.fnExit = nullptr;
    // Held by pointer so that the test can destroy the window at a chosen moment and look at the
    // card afterwards.
    auto pMain = std::make_unique<TfrmMain>(services);
    pMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(pMain.get()));
    // Moves the window so that there is a new placement to save; the checks below then show that
    // this way out leaves it unsaved.
    pMain->setGeometry(70, 80, 760, 520);
    QString strName = "RENAMED";
    TObjectTree* treevwObjects = Control<TObjectTree>(*pMain, "treevwObjects");
    // Calls the handler for a finished edit directly, without opening an editor. The rename
    // reaches the store's memory and leaves unwritten bytes there, which the exit has to bring to
    // the card.
    treevwObjects->treevwObjectsEdited(treevwObjects->KindGroup(2)->ChildNode(0), strName);
    QVERIFY(pMain->objZelto().lAnyBytesUnwritten());
    // exec() blocks until the program quits, so the Exit command is queued first and fires once
    // the loop is running.
    QTimer::singleShot(0, Control<QAction>(*pMain, "mnuFileExit"), &QAction::trigger);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!pMain->isVisible());  // closed by the way out, not by the user
    QVERIFY(!Wrote(f.rKey, "PosWindowLeft"));
    QVERIFY(!Wrote(f.rKey, "PosWindowState"));
    QVERIFY(!Wrote(f.rKey, "PosSplitterLeft"));
    pMain.reset();  // the end of the program
    // The first object's name starts at byte 528 (512 + 16) and is read up to the first zero byte.
    // aDurable is the card's own content, so a rename still waiting in the cache would not show
    // here.
    QCOMPARE(std::string(reinterpret_cast<const char*>(&card.pCard->aDurable[512 + 16])), std::string("RENAMED"));
  }

  void reloadReadsTheCardAgain() {
    TTestCard card;
    card.Format({TestObject(zelto::kTypeTool, 0, "FIRST")});
    TGuiFixture f(card.pCard);
    TfrmMain& frmMain = f.Open();
    // Changes the card without the window knowing, so the new tool can only appear once the card
    // is read again.
    AddBehindTheWindow(card.pCard, TestObject(zelto::kTypeTool, 0, "SECOND"));
    QVERIFY(!f.Node({"Tools", "SECOND"}));
    Control<QAction>(frmMain, "actnReloadDrive")->trigger();
    QVERIFY(f.Node({"Tools", "SECOND"}));
    QVERIFY(frmMain.StatusText().isEmpty());
    const TObjectTree* treevwObjects = Control<TObjectTree>(frmMain, "treevwObjects");
    QCOMPARE(treevwObjects->CurrentNode(), treevwObjects->RootNode());
    // The details must be rebuilt along with the tree. The match includes the exact spacing of the
    // line.
    QVERIFY(Control<TObjectDetails>(frmMain, "grpbxObjectInfo")->Text().contains("Tools           :      2"));
  }

  void reloadIsLockedWhileChangesAreUnwrittenAndWritesThemBackOtherwise() {
    TTestCard card;
    card.Format({TestObject(zelto::kTypeTool, 0, "TOOL")});
    TGuiFixture f(card.pCard);
    TfrmMain& frmMain = f.Open();
    QString strName = "RENAMED";
    Control<TObjectTree>(frmMain, "treevwObjects")->treevwObjectsEdited(f.Node({"Tools", "TOOL"}), strName);
    f.Node({"Tools", "TOOL"})->setText(0, strName);           // as the in-place editor does
    Control<QAction>(frmMain, "actnReloadDrive")->trigger();  // locked: nothing happens
    QVERIFY(f.Node({"Tools", "RENAMED"}));
    // Bytes still unwritten prove that the locked action did not run, since a reload would have
    // written them back. The node's text alone would look the same either way.
    QVERIFY(frmMain.objZelto().lAnyBytesUnwritten());
    // Run directly, the reload writes back before it reads the card again.
    frmMain.actnReloadDriveExecute();
    // Calling the handler directly goes past the disabled action. Had it read the card before
    // writing back, the tree would show TOOL again and the rename would be lost.
    QVERIFY(f.Node({"Tools", "RENAMED"}));
    QVERIFY(!frmMain.objZelto().lAnyBytesUnwritten());
    QVERIFY(Control<QAction>(frmMain, "actnReloadDrive")->isEnabled());
    QCOMPARE(std::string(reinterpret_cast<const char*>(&card.pCard->aDurable[512 + 16])), std::string("RENAMED"));
  }

  void aNewDriveInTheSettingsWaitsForTheReload() {
    TTestCard first;
    first.Format({TestObject(zelto::kTypeTool, 0, "ON_FIRST")});
    TTestCard second;
    second.Format({TestObject(zelto::kTypeTool, 0, "ON_SECOND")});
    TGuiFixture f(first.pCard);
    TRMainWindowServices services = f.Services();
    // The name "second" leads to the second card and every other name to the first, so the tool in
    // the tree tells which drive was opened. The cards are captured by reference and must outlive
    // the window, hence their place above it.
    services.fnDeviceFactory = [&first, &second](const std::string& strDrive) {
      return std::make_unique<TMemoryBlockDevice>(strDrive == "second" ? second.pCard : first.pCard);
    };
    TfrmMain frmMain(services);
    frmMain.show();
    frmMain.objSettings().strCZeltoDrive = "second";  // what the settings dialog does
    // Changing the setting alone leaves the open card and its tree as they are; the new name takes
    // effect at the reload.
    QCOMPARE(Control<TObjectTree>(frmMain, "treevwObjects")->KindGroup(2)->ChildNode(0)->Text(), QString("ON_FIRST"));
    Control<QAction>(frmMain, "actnReloadDrive")->trigger();
    QCOMPARE(Control<TObjectTree>(frmMain, "treevwObjects")->KindGroup(2)->ChildNode(0)->Text(), QString("ON_SECOND"));
    QCOMPARE(Control<TObjectTree>(frmMain, "treevwObjects")->RootNode()->Text(), QString("second (Zelto)"));
  }

  void refreshRebuildsFromMemoryWithoutReadingTheCard() {
    TTestCard card;
    card.Format({TestObject(zelto::kTypeTool, 0, "TOOL")});
    TGuiFixture f(card.pCard);
    TfrmMain& frmMain = f.Open();
    AddBehindTheWindow(card.pCard, TestObject(zelto::kTypeTool, 0, "UNSEEN"));
    // Counted after the card was changed from outside, so that reads made by that step are not
    // blamed on the refresh.
    const int intReads = card.pCard->intReads;
    Control<QAction>(frmMain, "actnRefreshTree")->trigger();
    QVERIFY(f.Node({"Tools", "TOOL"}));
    QVERIFY(!f.Node({"Tools", "UNSEEN"}));
    QCOMPARE(card.pCard->intReads, intReads);
  }

  // Guarded() turns whatever a command throws into a message and returns. A standard exception
  // shows its own text, bad_alloc gets a sentence of its own although it is a standard exception
  // too, and a thrown 42, which carries no text, gets the general one.
  void anEscapingErrorIsShownAndTheProgramRunsOn() {
    TTestCard card;
    card.Format();
    TGuiFixture f(card.pCard);
    TfrmMain& frmMain = f.Open();
    frmMain.Guarded([] { throw std::runtime_error("Out of paper"); });
    frmMain.Guarded([] { throw std::bad_alloc(); });
    frmMain.Guarded([] { throw 42; });
    QCOMPARE(f.rMessages.Texts(),
             std::vector<std::string>({"Out of paper", "There is not enough memory to finish the command.",
                                       "The command failed with an unexpected error."}));
    QCOMPARE(f.rMessages.aShown[0].kind, TMsgKind::Error);
  }
};

// Provides main() with a QApplication, which widgets need. The .moc include has to follow because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TMainWindowTest)
#include "MainWindowTest.moc"
