// Adding objects from the main window: Add Object(s) in the object menu, files and
// folders dropped on the tree and on the details pane, and Restore Zelto in the Tools
// menu, each through the real add dialog.

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "commands/CommandsTestSupport.h"
#include "gui/add/AddFile.h"
#include "gui/shell/PleaseWait.h"

namespace {

struct TRDropOutcome {
  bool lEnterAccepted;
  bool lDropAccepted;
  Qt::DropAction action;
};

// A drag from a file manager that offers copy or move, delivered as Qt does: to the
// first widget from the one under the pointer upward that takes drops.
TRDropOutcome DropOn(QWidget* pAt, const QMimeData& rMime) {
  QWidget* pTarget = pAt;
  while (pTarget && !pTarget->acceptDrops()) pTarget = pTarget->parentWidget();
  if (!pTarget) return {false, false, Qt::IgnoreAction};
  const QPoint rAt = pAt->mapTo(pTarget, QPoint(pAt->width() / 2, pAt->height() / 2));
  QDragEnterEvent rEnter(rAt, Qt::CopyAction | Qt::MoveAction, &rMime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pTarget, &rEnter);
  QDragMoveEvent rMove(rAt, Qt::CopyAction | Qt::MoveAction, &rMime, Qt::LeftButton, Qt::NoModifier);
  rMove.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(pTarget, &rMove);
  QDropEvent rDrop(QPointF(rAt), Qt::CopyAction | Qt::MoveAction, &rMime, Qt::LeftButton, Qt::NoModifier);
  rDrop.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(pTarget, &rDrop);
  return {rEnter.isAccepted(), rDrop.isAccepted(), rDrop.dropAction()};
}

std::vector<std::uint8_t> Pattern(std::size_t intSize, int intSeed) {
  std::vector<std::uint8_t> a(intSize);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>((i * 13 + intSeed * 7) ^ (i >> 8));
  return a;
}

void WriteFile(const QString& strPath, const std::vector<std::uint8_t>& aData) {
  QDir().mkpath(QFileInfo(strPath).absolutePath());
  QFile file(strPath);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(Bytes(aData));
}

// Answers the add dialog when it opens: with OK or Cancel, after fnBefore has run on
// it; the rows it showed are kept.
class TAddDialogAnswer {
 public:
  TAddDialogAnswer(QWidget& rParent, bool lOK, std::function<void(TfrmAddFile&)> fnBefore = {})
      : FrParent(rParent), FlOK(lOK), FfnBefore(std::move(fnBefore)) {
    Poll();
  }
  int intShown = 0;
  std::size_t intRows = 0;

 private:
  void Poll() {
    QTimer::singleShot(10, &FrParent, [this] {
      auto* pDialog = FrParent.findChild<TfrmAddFile*>();
      // Answered once it is the window in front: not while it analyses the files.
      if (!pDialog || !pDialog->isVisible() || QApplication::activeModalWidget() != pDialog) return Poll();
      ++intShown;
      if (FfnBefore) FfnBefore(*pDialog);
      intRows = pDialog->AddList().size();
      pDialog->findChild<QPushButton*>(FlOK ? "btbtnOK" : "btbtnCancel")->click();
    });
  }
  QWidget& FrParent;
  bool FlOK;
  std::function<void(TfrmAddFile&)> FfnBefore;
};

QMimeData* FileUrls(const QStringList& aPaths, const QList<QUrl>& aOthers = {}) {
  auto* pMime = new QMimeData;
  QList<QUrl> aUrls;
  for (const QString& s : aPaths) aUrls.append(QUrl::fromLocalFile(s));
  pMime->setUrls(aUrls + aOthers);
  pMime->setText(QStringLiteral("/not/a/file/dropped/as/text"));
  return pMime;
}

}  // namespace

class TAddCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

  void theMenusHoldAddAndRestoreInTheirPlaces() {
    TCommandsWindow w({TestObject(zelto::kTypeTool, 0, "T", 512)});
    const QList<QAction*> aPopup = Control<QMenu>(w.Main(), "mnuPopup")->actions();
    QCOMPARE(aPopup.front()->objectName(), QString("actnAddObjects"));
    QCOMPARE(aPopup[1]->objectName(), QString("mnuPopupSaveObject"));
    QStringList aTools;
    for (const QAction* p : Control<QMenu>(w.Main(), "mnuTools")->actions()) aTools.append(p->objectName());
    QCOMPARE(aTools.mid(0, 4),
             QStringList({"actnBackupZelto", "actnRestoreZelto", "actnRemoveDeletedObjects", "actnFormatMMC"}));
    QCOMPARE(w.Action("actnAddObjects")->text(), QString("Add Object(s)..."));
    QCOMPARE(w.Action("actnRestoreZelto")->text(), QString("Restore Zelto..."));
    w.SelectPath({"Tools", "T"});
    w.OpenMenu();
    QVERIFY(w.Action("actnAddObjects")->isVisible());
  }

  // Files dropped on the add dialog that Add Object(s) opened reach the card on OK.
  void addObjectsThroughTheMenuWritesTheObjects() {
    TCommandsWindow w({TestObject(zelto::kTypeTool, 0, "T", 512)});
    QTemporaryDir dir;
    const std::vector<std::uint8_t> aData = Pattern(3072, 1);
    WriteFile(dir.filePath("NEWTOOL"), aData);
    TAddDialogAnswer answer(w.Main(), true, [&](TfrmAddFile& rDialog) {
      std::unique_ptr<QMimeData> pMime(FileUrls({dir.filePath("NEWTOOL")}));
      DropOn(&rDialog, *pMime);
    });
    w.SelectPath({"Tools", "T"});
    w.OpenMenu();
    w.Action("actnAddObjects")->trigger();
    QCOMPARE(answer.intShown, 1);
    QCOMPARE(answer.intRows, std::size_t{1});
    QVERIFY(w.Entry("NEWTOOL"));
    QCOMPARE(w.CardBytes(*w.Entry("NEWTOOL")), Bytes(aData));
    QVERIFY(w.Node({"Tools", "NEWTOOL"}));  // the tree was built anew
    QCOMPARE(w.StaleState(), QString());
  }

  void aDroppedFolderEndsOnTheCardAsACopy_data() {
    QTest::addColumn<QString>("strWhere");
    QTest::newRow("tree") << "tree";
    QTest::newRow("details pane") << "details";
  }
  void aDroppedFolderEndsOnTheCardAsACopy() {
    QFETCH(QString, strWhere);
    TCommandsWindow w({TestObject(zelto::kTypeTool, 0, "T", 512)});
    QTemporaryDir dir;
    // A folder whose name needs escaping in a URL, two files, a sub-folder with one
    // file, a dot-file and a dot-folder; and a single file dropped beside it.
    const QString strFolder = dir.filePath("my discs");
    const std::vector<std::uint8_t> aA = Pattern(1024, 1), aB = Pattern(1536, 2), aC = Pattern(2048, 3),
                                    aD = Pattern(512, 4);
    WriteFile(strFolder + "/ALPHA", aA);
    WriteFile(strFolder + "/BETA", aB);
    WriteFile(strFolder + "/sub/GAMMA", aC);
    WriteFile(strFolder + "/.hidden", Pattern(100, 5));
    WriteFile(strFolder + "/.dotdir/EPSILON", Pattern(100, 6));
    WriteFile(dir.filePath("DELTA"), aD);
    const QStringList aBefore = w.CatalogueLines();

    std::unique_ptr<QMimeData> pMime(
        FileUrls({strFolder, dir.filePath("DELTA")}, {QUrl("https://example.com/NOTME"), QUrl("ftp://host/x")}));
    QVERIFY(pMime->urls().front().toEncoded().contains("my%20discs"));
    w.Progress().aStarts.clear();
    w.Progress().aValues.clear();
    w.Progress().aExtra.clear();
    TAddDialogAnswer answer(w.Main(), true);
    QWidget* pAt = strWhere == "tree"
                       ? w.Tree().viewport()
                       : static_cast<QWidget*>(Control<TObjectDetails>(w.Main(), "grpbxObjectInfo")->lblObjectFullname);
    const TRDropOutcome rOutcome = DropOn(pAt, *pMime);
    QVERIFY(rOutcome.lEnterAccepted);
    QVERIFY(rOutcome.lDropAccepted);
    QCOMPARE(rOutcome.action, Qt::CopyAction);  // never a move: the file manager keeps its files
    QTRY_COMPARE(answer.intShown, 1);
    QTRY_VERIFY(w.Entry("DELTA"));

    QCOMPARE(answer.intRows, std::size_t{4});
    QCOMPARE(w.Progress().aStarts.front(), std::string("Checking filenames (2 files or folders)..."));
    QCOMPARE(w.Progress().aValues.front(), 0.0f);
    QCOMPARE(w.Progress().aExtra.front(), std::string("0 files found"));
    QVERIFY(std::find(w.Progress().aValues.begin(), w.Progress().aValues.end(), 50.0f) != w.Progress().aValues.end());
    QVERIFY(std::find(w.Progress().aExtra.begin(), w.Progress().aExtra.end(), "3 files found") !=
            w.Progress().aExtra.end());
    const std::vector<std::pair<const char*, const std::vector<std::uint8_t>*>> aExpected = {
        {"ALPHA", &aA}, {"BETA", &aB}, {"GAMMA", &aC}, {"DELTA", &aD}};
    for (const auto& [strName, pData] : aExpected) {
      QVERIFY2(w.Entry(strName), strName);
      QCOMPARE(w.CardBytes(*w.Entry(strName)), Bytes(*pData));
      QVERIFY2(w.Node({"Tools", strName}), strName);
    }
    QCOMPARE(w.CatalogueLines().size(), aBefore.size() + 4);  // no dot-names, no URLs, no text
    QVERIFY(QFileInfo::exists(strFolder + "/ALPHA"));
    QCOMPARE(w.StaleState(), QString());

    // With ZELTO_SCREENSHOT_DIR set (run under a real display), the window after the
    // drop is saved there; otherwise nothing is written.
    const QString strPictures = qEnvironmentVariable("ZELTO_SCREENSHOT_DIR");
    if (!strPictures.isEmpty() && strWhere == "tree") {
      w.Main().resize(900, 600);
      w.SelectPath({"Tools", "GAMMA"});
      QTest::qWait(300);
      QVERIFY(w.Main().grab().save(strPictures + "/window-after-drop.png"));
    }
  }

  void aCancelledAddDialogLeavesTheCardAsItWas() {
    TCommandsWindow w({TestObject(zelto::kTypeTool, 0, "T", 512)});
    QTemporaryDir dir;
    WriteFile(dir.filePath("ALPHA"), Pattern(700, 1));
    const QStringList aBefore = w.CatalogueLines(), aTree = w.TreeLines();
    std::unique_ptr<QMimeData> pMime(FileUrls({dir.filePath("ALPHA")}));
    TAddDialogAnswer answer(w.Main(), false);
    QVERIFY(DropOn(w.Tree().viewport(), *pMime).lDropAccepted);
    QTRY_COMPARE(answer.intShown, 1);
    QCOMPARE(w.CatalogueLines(), aBefore);
    QCOMPARE(w.TreeLines(), aTree);
  }

  // Escape in the progress dialog part-way through an import stops it; the end message
  // counts what is on the card and names the last object written.
  void escapeDuringAnImportSaysWhatWasWritten() {
    TCommandsWindow w({});
    TfrmWait frmWait(&w.Main());
    frmWait.SetPumpInterval(0);
    w.Main().SetProgress(&frmWait);
    QTemporaryDir dir;
    constexpr int kFiles = 40;
    QStringList aPaths, aNames;
    for (int i = 1; i <= kFiles; ++i) {
      aNames.append(QString::asprintf("T%02d", i));
      aPaths.append(dir.filePath(aNames.back()));
      WriteFile(aPaths.back(), Pattern(600 + static_cast<std::size_t>(i), i));
    }
    // The user presses Escape while the tenth object is being added.
    int intAddingPumps = 0;
    QTimer tmrUser;
    connect(&tmrUser, &QTimer::timeout, &tmrUser, [&] {
      if (!frmWait.isVisible() || frmWait.lblWaitTxt->text() != QStringLiteral("Adding files to Zelto...")) return;
      if (++intAddingPumps == 10) QTest::keyClick(&frmWait, Qt::Key_Escape);
    });
    tmrUser.start(0);
    std::unique_ptr<QMimeData> pMime(FileUrls(aPaths));
    TAddDialogAnswer answer(w.Main(), true);
    QVERIFY(DropOn(w.Tree().viewport(), *pMime).lDropAccepted);
    QTRY_COMPARE(answer.intShown, 1);
    tmrUser.stop();
    w.Main().SetProgress(nullptr);
    QCOMPARE(answer.intRows, std::size_t{kFiles});
    QVERIFY(intAddingPumps >= 10);

    // What the card holds: the first objects of the list, in its order, and no other.
    QStringList aOnCard;
    for (const PRZelto_CatalogueEntry p : w.Zelto().aCatalogue()) aOnCard.append(FromLatin1(zelto::EntryName(*p)));
    const qsizetype intWritten = aOnCard.size();
    QVERIFY2(intWritten > 0 && intWritten < kFiles, qPrintable(aOnCard.join(' ')));
    QCOMPARE(aOnCard, aNames.mid(0, intWritten));
    for (qsizetype i = 0; i < intWritten; ++i) {
      // The card keeps whole blocks: the file's bytes lead the object.
      const QByteArray aFile = Bytes(Pattern(600 + static_cast<std::size_t>(i + 1), static_cast<int>(i + 1)));
      QCOMPARE(w.CardBytes(*w.Entry(aNames[i].toStdString())).left(aFile.size()), aFile);
    }
    const std::string strExpected = "Adding was cancelled: " + std::to_string(intWritten) + " of 40 objects " +
                                    (intWritten == 1 ? "was" : "were") + " written to the card.\nThe last one written was '" +
                                    aNames[intWritten - 1].toStdString() + "'.";
    QCOMPARE(w.MessageTexts().back(), strExpected);
    QVERIFY(w.Node({"Tools", aNames[intWritten - 1]}) || !w.TreeLines().filter(aNames[intWritten - 1]).isEmpty());
  }

  // Cancel while a folder of many files is walked ends the walk inside it; the dialog
  // opens with what was found.
  void cancelStopsTheWalkInsideOneBigFolder() {
    TCommandsWindow w({});
    QTemporaryDir dir;
    for (int i = 0; i < 2000; ++i) {
      QFile file(dir.filePath(QString::asprintf("big/F%04d", i)));
      if (i == 0) QDir().mkpath(dir.filePath("big"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("x");
    }
    std::unique_ptr<QMimeData> pMime(FileUrls({dir.filePath("big")}));
    w.Progress().CancelAt(2);  // pressed during the first update inside the folder
    TAddDialogAnswer answer(w.Main(), false);
    QVERIFY(DropOn(w.Tree().viewport(), *pMime).lDropAccepted);
    QTRY_COMPARE(answer.intShown, 1);
    QVERIFY2(answer.intRows > 0 && answer.intRows < 1000, QByteArray::number(qulonglong(answer.intRows)));
  }

  void dropsThatAreNotLocalFilesAreIgnored() {
    TCommandsWindow w({});
    QMimeData rText;
    rText.setText(QStringLiteral("/tmp"));
    QVERIFY(!DropOn(w.Tree().viewport(), rText).lDropAccepted);
    QMimeData rWeb;
    rWeb.setUrls({QUrl("https://example.com/a.ssd")});
    QVERIFY(!DropOn(w.Tree().viewport(), rWeb).lDropAccepted);
    QTest::qWait(50);
    QVERIFY(!w.Main().findChild<TfrmAddFile*>());
    QVERIFY(w.MessageTexts().empty());
  }

  void aDropWhileAnOperationRunsIsRefused() {
    TCommandsWindow w({TestObject(zelto::kTypeTool, 0, "T", 512)});
    QTemporaryDir dir;
    WriteFile(dir.filePath("ALPHA"), Pattern(700, 1));
    std::unique_ptr<QMimeData> pMime(FileUrls({dir.filePath("ALPHA")}));
    w.Main().Context().Progress().Start("Squashing...", true, true);
    const TRDropOutcome rOutcome = DropOn(w.Tree().viewport(), *pMime);
    QVERIFY(!rOutcome.lEnterAccepted);
    QVERIFY(!rOutcome.lDropAccepted);
    QTest::qWait(50);
    w.Main().Context().Progress().Finish();
    QTest::qWait(50);
    QVERIFY(!w.Main().findChild<TfrmAddFile*>());
    QVERIFY(!w.Entry("ALPHA"));
  }

  void aDropOnACardWithoutCatalogueOrDeviceIsRefusedWithItsMessage() {
    QTemporaryDir dir;
    WriteFile(dir.filePath("ALPHA"), Pattern(700, 1));
    std::unique_ptr<QMimeData> pMime(FileUrls({dir.filePath("ALPHA")}));
    for (const bool lDevice : {true, false}) {
      TTestCard card;  // never formatted
      TGuiFixture f(card.pCard);
      TRMainWindowServices services = f.Services();
      if (!lDevice) services.fnDeviceFactory = [](const std::string&) { return std::unique_ptr<TBlockDevice>(); };
      TfrmMain frmMain(services);
      frmMain.SetProgress(&f.rProgress);
      frmMain.show();
      f.rMessages.aShown.clear();
      const std::size_t intStarts = f.rProgress.aStarts.size();
      QVERIFY(DropOn(Control<TObjectTree>(frmMain, "treevwObjects")->viewport(), *pMime).lDropAccepted);
      QTRY_COMPARE(f.rMessages.aShown.size(), std::size_t{1});
      QCOMPARE(f.rMessages.aShown[0].kind, TMsgKind::Error);
      QCOMPARE(f.rMessages.aShown[0].strText,
               std::string(lDevice ? "No Zelto-formatted card - you cannot drop files.\n\n"
                                     "Please format the MMC-card first (Tools|Format MMC)."
                                   : "No valid device - you cannot drop files.\n\n"
                                     "Please insert a MMC-card or select the correct drive (Tools|Settings)."));
      QVERIFY(!frmMain.findChild<TfrmAddFile*>());
      QCOMPARE(f.rProgress.aStarts.size(), intStarts);
    }
  }

  // Restore from a backup that the window made: the card is formatted first, and the
  // end message says what the import really did.
  void restoreFromTheProgramsBackup_data() {
    QTest::addColumn<QString>("strCase");
    QTest::newRow("OK") << "OK";
    QTest::newRow("dialog cancelled") << "dialog cancelled";
    QTest::newRow("import cancelled") << "import cancelled";
    QTest::newRow("full card") << "full card";
  }
  void restoreFromTheProgramsBackup() {
    QFETCH(QString, strCase);
    const std::vector<TRTestObject> aObjects = {TestObject(zelto::kTypeTool, 0, "GAMES.TOOL", 40960),
                                                TestObject(zelto::kTypeFilingSystem, 2, "DFS", 16384),
                                                TestObject(zelto::kTypeImage, zelto::kImageTape, "TAPE", 30720)};
    const bool lFull = strCase == "full card";
    TCommandsWindow w(aObjects, 1, 512 * 1024, true, {{"RestorePreFormat", 1}});
    QTemporaryDir dir;
    const QString strIndex = dir.filePath("b.txt");
    w.rDialogs.aAnswers = {strIndex};
    w.Action("actnBackupZelto")->trigger();
    QCOMPARE(w.MessageTexts().back(), std::string("Zelto successfully backed up."));
    if (lFull) {
      // Room for the first object and little more: the rest can't be written.
      AddTestObject(w.Zelto(), TestObject(zelto::kTypeTool, 0, "FILLER", 512 * 1024 - 110000));
      w.Action("actnRefreshTree")->trigger();
    }
    w.Messages().aShown.clear();
    // Format first (Yes), except on the full card, where the objects stay (No).
    w.Messages().aAnswers = {lFull ? TMsgAnswer::No : TMsgAnswer::Yes};
    if (strCase == "import cancelled") w.Progress().CancelAt(1);
    w.rDialogs.aAnswers = {strIndex};
    TAddDialogAnswer answer(w.Main(), strCase != "dialog cancelled");
    w.Action("actnRestoreZelto")->trigger();

    QCOMPARE(w.rDialogs.aAsked.back().strTitle, QString("Restore Zelto from..."));
    QCOMPARE(w.rDialogs.aAsked.back().strFilter,
             QString("ZeltoExplorer Backupfiles (*.txt)|*.txt|All files (*.*)|*.*"));
    QCOMPARE(answer.intShown, 1);
    QCOMPARE(answer.intRows, aObjects.size());
    const std::vector<std::string> aTexts = w.MessageTexts();
    QVERIFY(!aTexts.empty());
    if (strCase == "OK") {
      QCOMPARE(aTexts.back(), std::string("Restore done."));
      QCOMPARE(w.CatalogueLines().size(), qsizetype(3));
      for (const TRTestObject& r : aObjects) {
        QVERIFY2(w.Entry(r.strName), r.strName.c_str());
        QCOMPARE(w.CardBytes(*w.Entry(r.strName)), Bytes(r.aData));
        QCOMPARE(w.Entry(r.strName)->intObjectMaintype, r.intMain);
        QCOMPARE(w.Entry(r.strName)->intObjectSubtype, r.intSub);
      }
      QVERIFY(w.Node({"Tools", "GAMES", "TOOL"}) || w.Node({"Tools", "GAMES.TOOL"}));
    } else if (strCase == "full card") {
      QVERIFY2(aTexts.back().rfind("Restore incomplete: ", 0) == 0, aTexts.back().c_str());
      QVERIFY(std::find(aTexts.begin(), aTexts.end(), "Restore done.") == aTexts.end());
    } else {
      QCOMPARE(aTexts.back(), std::string("Restore cancelled."));
      if (strCase == "dialog cancelled") QVERIFY(w.CatalogueLines().isEmpty());  // formatted, nothing added
    }
    // After a format the tree shows the new catalogue, never the freed entries.
    QCOMPARE(w.StaleState(), QString());
    QCOMPARE(w.Tree().topLevelItemCount(), 1);
    w.Tree().setCurrentItem(w.Tree().RootNode());
    w.OpenMenu();  // used to reach freed entries after a format and Cancel
  }
};

QTEST_MAIN(TAddCommandsTest)
#include "AddCommandsTest.moc"
