// The object menu and the Tools menu: which commands they hold, and the captions,
// visibility and availability that opening the object menu gives its commands.

#include "commands/CommandsTestSupport.h"
#include "gui/commands/ObjectMenu.h"

namespace {

// The size of a complete DFS side. An image of this size can be squashed but not expanded; for the
// 10240 bytes of SHORT it is the other way round.
constexpr std::uint32_t kFull = zelto::kDFSSideSize;

TRTestObject Dfs(const std::string& strName, std::uint32_t intSize) {
  return TestObject(zelto::kTypeImage, zelto::kImageDFS, strName, intSize);
}

// Holds each kind of object that the menu tells apart, with DFS images both full and short. The
// dot in GAMES.ELITE produces the name group GAMES that the tests open the menu on.
std::vector<TRTestObject> MixedCard() {
  return {Dfs("FULL", kFull),
          Dfs("SHORT", 10240),
          Dfs("GAMES.ELITE", kFull),
          TestObject(zelto::kTypeImage, zelto::kImageADFS, "ADFSDISC", 2048),
          TestObject(zelto::kTypeImage, zelto::kImageTape, "TAPE", 1024),
          TestObject(zelto::kTypeTool, 0, "TOOL"),
          TestObject(zelto::kTypeFilingSystem, 2, "DFS"),
          TestObject(zelto::kTypeDeleted, 2, "OLD")};
}

// What the menu shows of one command: hidden ("-"), or its caption, with "(off)"
// when it is unavailable.
QString Shown(const QAction* pAction) {
  // Visibility comes first: a hidden command reads "-" whatever its caption and availability are,
  // so the tables say nothing about those two.
  if (!pAction->isVisible()) return QStringLiteral("-");
  return pAction->text() + (pAction->isEnabled() ? QString() : QStringLiteral(" (off)"));
}

}  // namespace

class TObjectMenuTest : public QObject {
  Q_OBJECT

 private:
  // Save, Delete, Remove Deleted item, Format item, Squash, Expand, as the menu shows them.
  static QStringList Menu(TCommandsWindow& w) {
    // The expected lists in the tests follow this order of names, so a change here has to be made
    // in each of them too.
    QStringList a;
    for (const char* strName : {"mnuPopupSaveObject", "actnDeleteObjects", "mnuPopupRemoveDeletedObjects",
                                "mnuPopupFormatMMC", "actnSquashDisc", "actnExpandDisc"})
      a.append(Shown(w.Action(strName)));
    return a;
  }

 private slots:
  // The menus are compared by object name, with "|" for a separator, because the captions change
  // with the node while the names stay.
  void theMenusHoldTheCommandsUnderTheirNames() {
    TCommandsWindow w(MixedCard());
    QStringList aPopup;
    for (const QAction* p : Control<QMenu>(w.Main(), "mnuPopup")->actions())
      aPopup.append(p->isSeparator() ? QStringLiteral("|") : p->objectName());
    QCOMPARE(aPopup, QStringList({"actnAddObjects", "mnuPopupSaveObject", "actnDeleteObjects", "|",
                                  "mnuPopupRemoveDeletedObjects", "mnuPopupFormatMMC", "|", "actnSquashDisc",
                                  "actnExpandDisc", "|", "mnuPopupOpenInEmulator", "|", "actnNewDisc",
                                  "actnNewTape", "actnFindFiles", "|", "actnRefreshTree"}));
    QStringList aTools;
    for (const QAction* p : Control<QMenu>(w.Main(), "mnuTools")->actions())
      aTools.append(p->isSeparator() ? QStringLiteral("|") : p->objectName());
    QCOMPARE(aTools, QStringList({"actnBackupZelto", "actnRestoreZelto", "actnRemoveDeletedObjects", "actnFormatMMC",
                                  "actnFindFiles", "actnCheckCard", "|", "mnuToolsSettings"}));
    QVERIFY(Control<QMenu>(w.Main(), "mnuTools")->menuAction()->isVisible());
    const struct {
      const char* strName;
      const char* strCaption;
    } aInitial[] = {
        {"actnSquashDisc", "Squash Disc"},         {"actnExpandDisc", "Expand disc"},
        {"mnuPopupSaveObject", "&Save object..."}, {"actnDeleteObjects", "Delete object(s)..."},
        {"mnuPopupFormatMMC", "Format MMC"},       {"mnuPopupRemoveDeletedObjects", "Remove Deleted objects"}};
    // These are the captions before the menu has opened for the first time. Opening it on an
    // object replaces them, for example "&Save object..." by "Save object...".
    for (const auto& r : aInitial) QCOMPARE(w.Action(r.strName)->text(), QString(r.strCaption));
  }

  // An empty path stands for the root. The six texts of a row are in the order of Menu(), with h
  // for a hidden command.
  void theMenuFollowsTheNodeItOpensOn_data() {
    QTest::addColumn<QStringList>("aPath");
    QTest::addColumn<QStringList>("aMenu");
    const QString h = QStringLiteral("-");
    QTest::newRow("root") << QStringList{} << QStringList{h, h, "Remove Deleted objects", "Format MMC", h, h};
    // The two conversions are a pair: on a single DFS image both are visible and its size decides
    // which one is off. The other kinds of image do not show them at all.
    QTest::newRow("full DFS image") << QStringList{"Discs/tapes", "FULL"}
                                    << QStringList{"Save object...", "Delete object...", h, h,
                                                   "Squash disc",    "Expand disc (off)"};
    QTest::newRow("squashed DFS image") << QStringList{"Discs/tapes", "SHORT"}
                                        << QStringList{"Save object...",    "Delete object...", h, h,
                                                       "Squash disc (off)", "Expand disc"};
    QTest::newRow("ADFS image") << QStringList{"Discs/tapes", "ADFSDISC"}
                                << QStringList{"Save object...", "Delete object...", h, h, h, h};
    QTest::newRow("tape") << QStringList{"Discs/tapes", "TAPE"}
                          << QStringList{"Save object...", "Delete object...", h, h, h, h};
    QTest::newRow("tool") << QStringList{"Tools", "TOOL"}
                          << QStringList{"Save object...", "Delete object...", h, h, h, h};
    QTest::newRow("filing system") << QStringList{"Filingsystems", "DFS"}
                                   << QStringList{"Save object...", "Delete object...", h, h, h, h};
    // A deleted object can still be saved, but Delete gives way to Remove Deleted, which the group
    // above it offers as well.
    QTest::newRow("deleted object") << QStringList{"Deleted objects", "OLD"}
                                    << QStringList{"Save object...", h, "Remove Deleted objects", h, h, h};
    QTest::newRow("Deleted objects group")
        << QStringList{"Deleted objects"} << QStringList{h, h, "Remove Deleted objects", h, h, h};
    QTest::newRow("kind group") << QStringList{"Tools"} << QStringList{h, h, h, h, h, h};
    QTest::newRow("name group") << QStringList{"Discs/tapes", "GAMES"} << QStringList{h, h, h, h, h, h};
  }
  void theMenuFollowsTheNodeItOpensOn() {
    QFETCH(QStringList, aPath);
    QFETCH(QStringList, aMenu);
    // Each row gets its own window, so captions left by an earlier row cannot make a later one
    // pass.
    TCommandsWindow w(MixedCard());
    w.Select(aPath.isEmpty() ? std::vector<TMyTreeNode*>{w.Tree().RootNode()}
                             : std::vector<TMyTreeNode*>{w.Node(aPath)});
    // The commands are brought up to date when the menu opens, not when the selection changes, so
    // this has to follow Select().
    w.OpenMenu();
    QCOMPARE(Menu(w), aMenu);
  }

  void aMultipleSelectionOffersBothConversionsAndPluralCaptions() {
    TCommandsWindow w(MixedCard());
    // Neither conversion carries "(off)". With several objects selected the sizes are not weighed:
    // FULL alone would have Expand switched off, but together with ELITE it is offered.
    const QStringList aPlural = {"Save objects...", "Delete objects...", "-", "-", "Squash discs", "Expand discs"};
    // Two full images, and a full image with a squashed one: both conversions either way.
    for (const char* strFirst : {"FULL", "SHORT"}) {
      w.Select({w.Node({"Discs/tapes", strFirst}), w.Node({"Discs/tapes", "GAMES", "ELITE"})});
      w.OpenMenu();
      QCOMPARE(Menu(w), aPlural);
    }
    // The captions stay until the menu next opens on an object.
    w.Select(std::vector<TMyTreeNode*>{w.Tree().RootNode()});
    w.OpenMenu();
    // On the root these commands are hidden and their texts are left as they were, so the plural
    // remains until the menu opens on TOOL below.
    QCOMPARE(w.Action("actnSquashDisc")->text(), QString("Squash discs"));
    QCOMPARE(w.Action("mnuPopupSaveObject")->text(), QString("Save objects..."));
    w.SelectPath({"Tools", "TOOL"});
    w.OpenMenu();
    QCOMPARE(w.Action("actnSquashDisc")->text(), QString("Squash disc"));
    QCOMPARE(w.Action("actnDeleteObjects")->text(), QString("Delete object..."));
  }

  // Two commands do the same job, one in the Tools menu and one in the object menu. The first must
  // be right before the object menu has ever opened, so it is checked on both sides of OpenMenu().
  void removeDeletedIsAvailableOnlyWithDeletedObjects() {
    for (const bool lDeleted : {false, true}) {
      std::vector<TRTestObject> aObjects = {TestObject(zelto::kTypeTool, 0, "TOOL")};
      if (lDeleted) aObjects.push_back(TestObject(zelto::kTypeDeleted, 2, "OLD"));
      TCommandsWindow w(aObjects);
      QCOMPARE(w.Action("actnRemoveDeletedObjects")->isEnabled(), lDeleted);  // set by the usage bar's redraw
      w.OpenMenu();
      QCOMPARE(w.Action("actnRemoveDeletedObjects")->isEnabled(), lDeleted);
      QCOMPARE(w.Action("mnuPopupRemoveDeletedObjects")->isEnabled(), lDeleted);
      // Without deleted objects the command is greyed, not hidden: the node decides whether it is
      // visible, the contents of the card whether it is available.
      QVERIFY(w.Action("mnuPopupRemoveDeletedObjects")->isVisible());
      QVERIFY(w.Action("mnuPopupFormatMMC")->isEnabled());
      QVERIFY(w.Action("actnBackupZelto")->isEnabled());
    }
  }

  void aCardWithoutCatalogueOffersOnlyFormatAndRefresh() {
    TTestCard blank;  // a medium without a Zelto catalogue
    TGuiFixture f(blank.pCard);
    TfrmMain& rMain = f.Open();
    // The tree consists of the root alone, so the menu has no object to go by.
    QCOMPARE(Control<TObjectTree>(rMain, "treevwObjects")->NodeCount(), 1);
    // Emitting the signal by hand runs the slots that update the commands without putting a menu
    // on the screen.
    emit Control<QMenu>(rMain, "mnuPopup")->aboutToShow();
    const auto Find = [&rMain](const char* strName) { return rMain.findChild<QAction*>(strName); };
    QVERIFY(!Find("actnRemoveDeletedObjects")->isEnabled());
    QVERIFY(!Find("mnuPopupRemoveDeletedObjects")->isEnabled());
    QVERIFY(Find("mnuPopupFormatMMC")->isVisible());
    QVERIFY(Find("mnuPopupFormatMMC")->isEnabled());  // a device is there
    // A backup needs a catalogue, unlike formatting, for which a device is enough.
    QVERIFY(!Find("actnBackupZelto")->isEnabled());
    for (const char* strName : {"mnuPopupSaveObject", "actnDeleteObjects", "actnSquashDisc", "actnExpandDisc"})
      QVERIFY2(!Find(strName)->isVisible(), strName);
    QVERIFY(Find("actnRefreshTree")->isVisible());
  }

  // The menu is opened on the group Tools, which hides Delete, and is not opened again after TOOL
  // is selected. The action is therefore still hidden when the key arrives, and the key must work
  // all the same.
  void theDeleteKeyDeletesAlthoughTheMenuHidDelete() {
    TCommandsWindow w({TestObject(zelto::kTypeTool, 0, "TOOL")});
    w.SelectPath({"Tools"});
    w.OpenMenu();
    QVERIFY(!w.Action("actnDeleteObjects")->isVisible());
    w.SelectPath({"Tools", "TOOL"});
    // A key release without a press is enough, as the tree acts on the release.
    QTest::keyRelease(Control<TObjectTree>(w.Main(), "treevwObjects"), Qt::Key_Delete);
    QCOMPARE(w.MessageTexts(), std::vector<std::string>({"The object 'TOOL' will be moved to 'Deleted objects'.\n\n"
                                                         "Do you want to move this object?"}));
    // The entry is kept under its name and only its main type changes to 0, the one for deleted
    // objects.
    QCOMPARE(w.CatalogueLines(), QStringList({"0 TOOL"}));
  }

  // Open in Emulator joins the menu with its own command; its rules are ready.
  void openInEmulatorRules_data() {
    // The rows separate the two rules. An empty emulator path leaves the command visible but
    // unavailable, while a second selected object hides it, although it still counts as enabled.
    QTest::addColumn<int>("intSub");
    QTest::addColumn<int>("intSelected");
    QTest::addColumn<bool>("lPathSet");
    QTest::addColumn<bool>("lVisible");
    QTest::addColumn<bool>("lEnabled");
    QTest::newRow("DFS, path set") << 1 << 1 << true << true << true;
    QTest::newRow("ADFS, empty path") << 2 << 1 << false << true << false;
    QTest::newRow("tape, two selected") << 3 << 2 << true << false << true;
  }
  // Calls ObjectMenuState() directly with a hand-made input, so neither a window nor a card is
  // needed.
  void openInEmulatorRules() {
    QFETCH(int, intSub);
    QFETCH(int, intSelected);
    QFETCH(bool, lPathSet);
    QFETCH(bool, lVisible);
    QFETCH(bool, lEnabled);
    TRZelto_CatalogueEntry rEntry{};
    rEntry.intObjectMaintype = zelto::kTypeImage;
    rEntry.intObjectSubtype = static_cast<std::uint8_t>(intSub);
    rEntry.intSizeInBytes = kFull;
    TRObjectMenuInput rInput;
    // The input holds just a pointer, so the entry must live until ObjectMenuState() has returned.
    rInput.pEntry = &rEntry;
    rInput.intSelectionCount = intSelected;
    rInput.lAtLeastTwoNodes = true;
    rInput.lEmulatorPathSet = lPathSet;
    const TRMenuCommandState r = ObjectMenuState(rInput).rOpenInEmulator;
    QCOMPARE(r.lVisible, lVisible);
    // lEnabled has a meaning only where lSetEnabled is true, so the two are checked together.
    QCOMPARE(r.lSetEnabled && r.lEnabled, lEnabled);
    // The copy differs from the image in its main type alone, so in the rows with one selected
    // object it is the kind that hides the command.
    TRZelto_CatalogueEntry rTool = rEntry;
    rTool.intObjectMaintype = zelto::kTypeTool;
    rInput.pEntry = &rTool;
    QVERIFY(!ObjectMenuState(rInput).rOpenInEmulator.lVisible);
  }
};

QTEST_MAIN(TObjectMenuTest)
#include "ObjectMenuTest.moc"
