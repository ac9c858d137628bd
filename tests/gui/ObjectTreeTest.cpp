// The object tree: its fixed shape, name groups, icons, keys, selection order,
// in-place rename and the moves of disc and tape images between name groups.

#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "core/card/Zelto.h"
#include "gui/view/ObjectDetails.h"
#include "gui/view/ObjectTree.h"
#include "gui/view/UsageBarPanel.h"
#include "support/GuiFixture.h"

namespace {

// Gives a DFS disc image whose remaining properties are left to TestObject. Tests that need an
// ADFS or tape image, or an explicit fourth argument, call TestObject directly.
TRTestObject Image(const std::string& strName) { return TestObject(zelto::kTypeImage, zelto::kImageDFS, strName); }

// Reads the names from the catalogue entries and not from the node labels, so a test can tell a
// stored rename from one that merely shows in the tree. Sorting makes the comparison independent
// of catalogue order.
QStringList Names(const TZelto& rZelto) {
  QStringList a;
  for (const PRZelto_CatalogueEntry p : rZelto.aCatalogue())
    a.append(QString::fromLatin1(zelto::EntryName(*p).c_str()));
  a.sort();
  return a;
}

// Types each character as a key press carrying that text, as a keyboard would.
void TypeText(QWidget* pWidget, const QString& strText) {
  for (const QChar ch : strText) {
    // The key code is Key_unknown, so the receiving widget has to work from the text of the event.
    // sendEvent delivers at once, which is why the two events can live on the stack and why the
    // widget's text can be checked right after the call.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(pWidget, &press);
    QApplication::sendEvent(pWidget, &release);
  }
}

}  // namespace

// Each test formats a card in memory, opens the main window on it through TGuiFixture and drives
// the tree by keys, clicks or direct calls. Results are read back from three sides: TreeLines for
// the shape of the tree, the catalogue for the stored names, and the fixture's recorders for
// progress and message boxes. A fixture belongs to one test, so no state passes from one test to
// the next.
class TObjectTreeTest : public QObject {
  Q_OBJECT

 private:
  static TObjectTree& Tree(TGuiFixture& f) { return *Control<TObjectTree>(f.Main(), "treevwObjects"); }

  // A card with tools and discs in groups, and the window on it.
  std::unique_ptr<TGuiFixture> Open(const std::vector<TRTestObject>& aObjects, int intMaxBreaks = 1) {
    TTestCard card;
    card.Format(aObjects);
    auto f = std::make_unique<TGuiFixture>(card.pCard);
    // The setting has to be in place before Open, because opening builds the tree and the number
    // of breaks decides how names are split into groups.
    f->rKey.SetInteger("ViewerMaxNodebreaks", intMaxBreaks);
    f->Open();
    return f;
  }

  // The first node clears what was selected and the others are added one by one, so the selection
  // order equals the order of the vector and the last node ends up as the current one. The vector
  // must hold at least one node, since front() is taken without a check.
  static void SelectInOrder(TGuiFixture& f, const std::vector<TMyTreeNode*>& aNodes) {
    TObjectTree& tree = Tree(f);
    tree.setCurrentItem(aNodes.front(), 0, QItemSelectionModel::ClearAndSelect);
    for (std::size_t i = 1; i < aNodes.size(); ++i) tree.setCurrentItem(aNodes[i], 0, QItemSelectionModel::Select);
  }

 private slots:
  void anEmptyCatalogueGivesTheRootAndFourKindGroups() {
    auto f = Open({});
    TObjectTree& tree = Tree(*f);
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(tree.RootNode()->Text(), QString("memcard (Zelto)"));
    // TreeLines leaves out the root and indents by two spaces for each level below the kind
    // groups, so the four groups stand at the margin.
    QCOMPARE(f->TreeLines(), QStringList({"Deleted objects", "Filingsystems", "Tools", "Discs/tapes"}));
    // The kind groups are indexed by object type: group 0 holds type 0 and so on up to 3. A null
    // Data() is what tells a group from an object.
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(tree.KindGroup(i)->ZeltoObjectType(), i);
      QVERIFY(!tree.KindGroup(i)->Data());
    }
    QCOMPARE(tree.CurrentNode(), tree.RootNode());
    QVERIFY(tree.RootNode()->isExpanded());
    QCOMPARE(f->rProgress.aStarts.back(), std::string("Building tree (0 objects)..."));
  }

  void theRootTellsWhatTheDriveHolds() {
    TTestCard blank;  // a medium without a catalogue
    const struct {
      std::shared_ptr<TMemoryCard> pCard;
      std::string strDrive;
      bool lNoMedium;
      const char* strRoot;
    } cases[] = {
        {blank.pCard, "memcard", false, "memcard (no Zelto filingsystem)"},
        {std::make_shared<TMemoryCard>(1 << 20), "memcard", true, "memcard (no MMC present)"},
        {blank.pCard, "", false, "(no device defined)"},
    };
    for (const auto& c : cases) {
      // The first and third cases share one card, so the flag is set in every pass and not just
      // where it is true. The third case has a readable card but an empty drive name, and the root
      // text must then speak of the device and not of the card.
      c.pCard->lNoMedium = c.lNoMedium;
      TGuiFixture f(c.pCard);
      f.rKey.SetText("MMCDrive", c.strDrive);
      f.Open();
      QCOMPARE(Tree(f).RootNode()->Text(), QString(c.strRoot));
      // Without a catalogue even the four kind groups are absent, and the state is told by the
      // root text alone, with no message box.
      QCOMPARE(Tree(f).RootNode()->childCount(), 0);
      QVERIFY(f.rMessages.aShown.empty());
    }
  }

  // The number is how many dots, counted from the left, may open a group; the rest of the name
  // stays whole. A.B.C is one line with 0, "A" over "B.C" with 1, and "A", "B", "C" with 2. The
  // names D.E and A.B under deleted objects and filing systems are not split in any row, which is
  // why those lines are shared.
  void nameGroupsFollowTheMaximumOfBreaks_data() {
    QTest::addColumn<int>("intBreaks");
    QTest::addColumn<QStringList>("aLines");
    const QStringList aFixed = {"Deleted objects", "  D.E", "Filingsystems", "  A.B"};
    QTest::newRow("0") << 0
                       << aFixed + QStringList{"Tools", "  T.X", "  TOOL", "Discs/tapes", "  A.B.C", "  GAMES.ELITE"};
    QTest::newRow("1") << 1 << aFixed + QStringList{"Tools", "  T",     "    X",   "  TOOL",   "Discs/tapes",
                                                    "  A",   "    B.C", "  GAMES", "    ELITE"};
    QTest::newRow("2") << 2 << aFixed + QStringList{"Tools", "  T",   "    X",   "  TOOL",  "Discs/tapes",
                                                    "  A",   "    B", "      C", "  GAMES", "    ELITE"};
  }
  void nameGroupsFollowTheMaximumOfBreaks() {
    QFETCH(int, intBreaks);
    QFETCH(QStringList, aLines);
    // HIDDEN has type 4 and X.Y has type 9. Neither belongs to one of the four kind groups, so
    // they must not appear in the expected lines.
    auto f = Open({Image("GAMES.ELITE"), Image("A.B.C"), TestObject(zelto::kTypeTool, 0, "T.X"),
                   TestObject(zelto::kTypeTool, 0, "TOOL"), TestObject(zelto::kTypeFilingSystem, 2, "A.B"),
                   TestObject(zelto::kTypeDeleted, 1, "D.E"), TestObject(4, 1, "HIDDEN"), TestObject(9, 0, "X.Y")},
                  intBreaks);
    QCOMPARE(f->TreeLines(), aLines);
    // Groups and objects carry the kind of their group; only objects carry an entry.
    TMyTreeNode* pGames = f->Node({"Discs/tapes", "GAMES"});
    // With 0 breaks there is no GAMES group, as the image is a single node called GAMES.ELITE, so
    // these checks apply to the rows with 1 and 2.
    if (pGames) {
      QCOMPARE(pGames->ZeltoObjectType(), 3);
      QVERIFY(!pGames->Data());
      // A node's label is just the last part of the name, ELITE, while its entry still holds the
      // full name.
      QCOMPARE(QString::fromLatin1(zelto::EntryName(*pGames->ChildNode(0)->Data()).c_str()), QString("GAMES.ELITE"));
    }
    // The count covers the two objects that get no node as well. Progress is reported once per
    // catalogue entry, eight times here, so that it ends at exactly 100.
    QCOMPARE(f->rProgress.aStarts.back(), std::string("Building tree (8 objects)..."));
    QCOMPARE(f->rProgress.aValues.size(), std::size_t{8});
    QCOMPARE(f->rProgress.aValues.back(), 100.0f);
    QCOMPARE(f->rProgress.intFinishes, 1);
  }

  void groupsMatchWithoutRegardToCaseAndEmptyPartsStay() {
    auto f = Open(
        {Image("games.x"), Image("GAMES.y"), Image("..Z"), Image("END."), TestObject(zelto::kTypeTool, 0, ".LEAD")}, 2);
    // An empty part becomes a node with an empty label. "..Z" has the parts "", "" and "Z", giving
    // two nested blank groups with Z inside; "END." gives the group END holding an object without
    // a label. games.x and GAMES.y share one group, which is shown in the spelling of games.x.
    QCOMPARE(f->TreeLines(), QStringList({"Deleted objects", "Filingsystems", "Tools", "  ", "    LEAD", "Discs/tapes",
                                          "  ", "    ", "      Z", "  END", "    ", "  games", "    x", "    y"}));
  }

  void objectNodesShowTheIconsOfTheirKinds() {
    // DISC and FULL differ, apart from their names, in the fourth argument that FULL is given.
    // That alone must lead to icon 2 for FULL and icon 3 for DISC.
    auto f = Open({Image("DISC"), TestObject(zelto::kTypeImage, zelto::kImageDFS, "FULL", 204800),
                   TestObject(zelto::kTypeTool, 0, "TOOL")});
    const TObjectIconList& icons = f->Main().Context().imglstObjectIcons;
    QVERIFY(f->Main().Context().lIconsLoaded);
    QCOMPARE(icons.Count(), 13);
    // Copies of a QIcon share their cache key, so equal keys mean that the node carries this very
    // icon from the list, without comparing pixels. A node whose icon is not from the list gives
    // -1.
    auto IconIndex = [&icons](const TMyTreeNode* p) {
      for (int i = 0; i < icons.Count(); ++i)
        if (icons.Icon(i).cacheKey() == p->icon(0).cacheKey()) return i;
      return -1;
    };
    QCOMPARE(IconIndex(f->Node({"Discs/tapes", "DISC"})), 3);
    QCOMPARE(IconIndex(f->Node({"Discs/tapes", "FULL"})), 2);
    QCOMPARE(IconIndex(f->Node({"Tools", "TOOL"})), 5);
    QCOMPARE(IconIndex(f->Node({"Tools"})), 0);
    QCOMPARE(IconIndex(Tree(*f).RootNode()), 0);
    // Each icon also comes at twice the size, every pixel doubled, for scaled screens.
    for (int i = 0; i < icons.Count(); ++i) {
      // A ratio of 2.0 asks for 24 x 28 real pixels. Integer division maps each 2 x 2 block to one
      // source pixel: (22, 26) up to (23, 27) must all equal (11, 13). A smoothed enlargement
      // would fail here.
      const QImage imgDouble = icons.Icon(i).pixmap(QSize(12, 14), 2.0).toImage();
      QCOMPARE(imgDouble.size(), QSize(24, 28));
      const QImage imgPlain = icons.Pixmap(i).toImage();
      for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 24; ++x) QCOMPARE(imgDouble.pixel(x, y), imgPlain.pixel(x / 2, y / 2));
    }
  }

  void aMissingBitmapStopsTheLoadingAndTheTreeShowsNoIcons() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("imgs"));
    const QDir from(QDir(TestExeFolder()).filePath("imgs"));
    // Copies the real bitmaps with one left out, so the list finds a folder that is complete up to
    // that file. The length is passed along with the characters, so the name need not end in a
    // null character.
    for (const TRObjectIconFile& row : kObjectIconFiles) {
      const QString strFile =
          QString::fromLatin1(row.strFilename.data(), static_cast<qsizetype>(row.strFilename.size()));
      if (strFile != "object_fs_dfs.bmp") QVERIFY(QFile::copy(from.filePath(strFile), dir.filePath("imgs/" + strFile)));
    }
    TObjectIconList icons;
    QVERIFY(!icons.LoadObjectIcons(dir.path()));
    // The six bitmaps read before the gap stay in the list, with "tool" as the last at index 5. A
    // name that was not loaded gives index 0, so the index by itself does not tell whether loading
    // worked; the result of LoadObjectIcons does.
    QCOMPARE(icons.Count(), 6);
    QCOMPARE(icons.GetObjectIconIndex("tool"), 5);
    QCOMPARE(icons.GetObjectIconIndex("fs_dfs"), 0);
    QCOMPARE(icons.Pixmap(5).size(), QSize(12, 14));

    TTestCard card;
    card.Format({TestObject(zelto::kTypeTool, 0, "TOOL")});
    TGuiFixture f(card.pCard);
    // The window under test is built by hand from a copy of the fixture's services, with just the
    // program folder changed. The fixture itself is not opened, but it still records the message
    // boxes, and it outlives frmMain because it is declared first.
    TRMainWindowServices services = f.Services();
    services.strExeFolder = dir.path();
    TfrmMain frmMain(services);
    frmMain.show();
    QVERIFY(!frmMain.Context().lIconsLoaded);
    QVERIFY(Control<TObjectTree>(frmMain, "treevwObjects")->RootNode()->icon(0).isNull());
    // The tool's bitmap is among those that could be loaded, yet its node has no icon: once
    // loading has failed the tree uses none of them, and does so without a message.
    QVERIFY(Control<TObjectTree>(frmMain, "treevwObjects")->KindGroup(2)->ChildNode(0)->icon(0).isNull());
    QVERIFY(f.rMessages.aShown.empty());
  }

  void tidyingRemovesEmptiedGroupsButKeepsKindGroupsAndSorts() {
    auto f = Open({Image("GAMES.ELITE"), Image("OLD.X")});
    TObjectTree& tree = Tree(*f);
    // What a delete leaves: a node without entry and of kind 0.
    TMyTreeNode* pElite = f->Node({"Discs/tapes", "GAMES", "ELITE"});
    // ELITE was the sole object in GAMES, so tidying has to remove the node and then the group
    // that has become empty because of it.
    pElite->SetData(nullptr);
    pElite->SetZeltoObjectType(0);
    // Nodes added out of order are sorted by the system's comparison.
    auto* pTools = tree.KindGroup(TObjectTree::kTools);
    const PRZelto_CatalogueEntry pX = f->Node({"Discs/tapes", "OLD", "X"})->Data();
    // The nodes borrow the entry of OLD.X because a node without an entry would be taken for an
    // empty group and removed. The tree owns them once they are added.
    for (const char* str : {"b", "A", "_", "a2", "B1"}) pTools->addChild(new TMyTreeNode(str, 2, pX));
    tree.TidyTreeNodes();
    // Case is ignored, so "a2" comes before "b" and "b" before "B1". The underscore comes last, as
    // it does when letters are compared in upper case; compared in lower case it would come first.
    QCOMPARE(f->TreeLines(), QStringList({"Deleted objects", "Filingsystems", "Tools", "  A", "  a2", "  b", "  B1",
                                          "  _", "Discs/tapes", "  OLD", "    X"}));
    // Removing the last object of the card leaves the four kind groups.
    f->Node({"Discs/tapes", "OLD", "X"})->SetData(nullptr);
    while (pTools->childCount() > 0) delete pTools->child(0);
    // X keeps its kind this time and loses just its entry, which is enough for it to be removed.
    // The kind groups stay although they are empty too.
    tree.TidyTreeNodes();
    QCOMPARE(f->TreeLines(), QStringList({"Deleted objects", "Filingsystems", "Tools", "Discs/tapes"}));
  }

  void findAndSelectTreeNode() {
    auto f = Open({Image("GAMES.ELITE"), Image("OLD.X")});
    TObjectTree& tree = Tree(*f);
    TMyTreeNode* pElite = f->Node({"Discs/tapes", "GAMES", "ELITE"});
    // Everything is closed first, so that the expanded parents checked below can come from
    // SelectTreeNode alone.
    tree.collapseAll();
    QCOMPARE(TObjectTree::FindTreeNode(tree.RootNode(), pElite->Data()), pElite);
    QVERIFY(tree.SelectTreeNode(pElite->Data()));
    QCOMPARE(tree.CurrentNode(), pElite);
    QCOMPARE(tree.SelectedNodes(), std::vector<TMyTreeNode*>({pElite}));
    QVERIFY(pElite->parent()->isExpanded() && tree.RootNode()->isExpanded());
    QCOMPARE(Control<TObjectDetails>(f->Main(), "grpbxObjectInfo")->lblObjectFullname->text(), QString("GAMES.ELITE"));

    // An entry that no node carries. The search must report failure and leave the current node and
    // the selection where they were.
    TRZelto_CatalogueEntry rStranger{};
    QVERIFY(!tree.SelectTreeNode(&rStranger));
    QVERIFY(!TObjectTree::FindTreeNode(tree.RootNode(), &rStranger));
    QCOMPARE(tree.CurrentNode(), pElite);
  }

  void theSelectionKeepsTheOrderOfSelecting() {
    auto f = Open({Image("A"), Image("B"), Image("C"), Image("D")});
    TObjectTree& tree = Tree(*f);
    TMyTreeNode* a[4];
    for (int i = 0; i < 4; ++i) a[i] = f->Node({"Discs/tapes", QString(QChar('A' + i))});
    tree.expandAll();
    // Clicks go to the viewport at the middle of the node's row. A node inside a closed group has
    // no row, so the tree has to be expanded before this is used.
    auto Click = [&tree](TMyTreeNode* p, Qt::KeyboardModifiers mods) {
      QTest::mouseClick(tree.viewport(), Qt::LeftButton, mods, tree.visualItemRect(p).center());
    };
    Click(a[2], Qt::NoModifier);
    Click(a[0], Qt::ControlModifier);
    Click(a[3], Qt::ControlModifier);
    QCOMPARE(tree.SelectedNodes(), std::vector<TMyTreeNode*>({a[2], a[0], a[3]}));
    Click(a[0], Qt::ControlModifier);  // deselects A
    QCOMPARE(tree.SelectedNodes(), std::vector<TMyTreeNode*>({a[2], a[3]}));
    Click(a[3], Qt::NoModifier);  // a plain click leaves only D
    QCOMPARE(tree.SelectedNodes(), std::vector<TMyTreeNode*>({a[3]}));
    // The focus is on D after the plain click, so the run goes from D up to B and is listed in
    // that direction, not from top to bottom.
    Click(a[1], Qt::ShiftModifier);  // the run from the focused node, and only that
    QCOMPARE(tree.SelectedNodes(), std::vector<TMyTreeNode*>({a[3], a[2], a[1]}));
    QCOMPARE(tree.CurrentNode(), a[1]);
    // The run starts at B, where the last click left the focus, and not at D, where the previous
    // run began. D and C are therefore deselected.
    Click(a[0], Qt::ShiftModifier);
    QCOMPARE(tree.SelectedNodes(), std::vector<TMyTreeNode*>({a[1], a[0]}));
    // A node that goes away leaves the selection order.
    SelectInOrder(*f, {a[3], a[1]});
    // Deleting the item takes it out of the tree. The tree's own record of the selection order
    // must drop it as well, or SelectedNodes would return a pointer to a node that no longer
    // exists.
    delete a[3];
    QCOMPARE(tree.SelectedNodes(), std::vector<TMyTreeNode*>({a[1]}));
  }

  void keysActOnlyWithACatalogueAndNotWhileRenaming() {
    auto f = Open({Image("GAMES.ELITE")});
    TObjectTree& tree = Tree(*f);
    QSignalSpy insert(&tree, &TObjectTree::AddObjectsKey);
    QSignalSpy remove(&tree, &TObjectTree::DeleteObjectsKey);
    QSignalSpy refresh(&tree, &TObjectTree::RefreshTreeKey);
    // Insert opens the add dialog; it is closed again at once.
    QTimer::singleShot(0, &tree, [&tree] {
      // A modal dialog holds keyClick until it ends, so the rejection has to be queued before the
      // key is sent; it then runs from the dialog's own event loop.
      if (QDialog* pDialog = tree.window()->findChild<QDialog*>()) pDialog->reject();
    });
    QTest::keyClick(&tree, Qt::Key_Insert);
    QTest::keyClick(&tree, Qt::Key_Delete);
    QCOMPARE(insert.count(), 1);
    QCOMPARE(remove.count(), 1);
    // Counted after Insert and Delete have been handled, so that the difference below belongs to
    // F5 alone.
    const std::size_t intBuilds = f->rProgress.aStarts.size();
    QTest::keyClick(&tree, Qt::Key_F5);
    QCOMPARE(refresh.count(), 1);
    QCOMPARE(f->rProgress.aStarts.size(), intBuilds + 1);  // the tree was built again

    // F5 while a name is being edited does nothing.
    tree.SelectTreeNode(f->Node({"Discs/tapes", "GAMES", "ELITE"})->Data());
    QTest::keyClick(&tree, Qt::Key_F2);
    QVERIFY(tree.lEditingNode());
    // The key is sent to the tree itself and not to the editor, so it is the tree that must hold
    // it back while lEditingNode() is true.
    QTest::keyClick(&tree, Qt::Key_F5);
    QCOMPARE(refresh.count(), 1);

    // Without a catalogue, Insert and Delete do nothing.
    TTestCard blank;
    TGuiFixture g(blank.pCard);
    g.Open();
    QSignalSpy insert2(Control<TObjectTree>(g.Main(), "treevwObjects"), &TObjectTree::AddObjectsKey);
    QSignalSpy remove2(Control<TObjectTree>(g.Main(), "treevwObjects"), &TObjectTree::DeleteObjectsKey);
    QTest::keyClick(Control<TObjectTree>(g.Main(), "treevwObjects"), Qt::Key_Insert);
    QTest::keyClick(Control<TObjectTree>(g.Main(), "treevwObjects"), Qt::Key_Delete);
    QCOMPARE(insert2.count() + remove2.count(), 0);
  }

  void inPlaceEditsStartOnlyOnObjectsThatAreNotDeleted() {
    auto f = Open({Image("GAMES.ELITE"), TestObject(zelto::kTypeDeleted, 1, "GONE"),
                   TestObject(zelto::kTypeFilingSystem, 2, "DFS")});
    TObjectTree& tree = Tree(*f);
    // An empty path stands for the root. The cases cover what F2 must refuse, namely the root, a
    // kind group, a name group and a deleted object, and the two kinds of object it must accept.
    const struct {
      QStringList aPath;
      bool lEdits;
    } cases[] = {
        {{}, false},
        {{"Discs/tapes"}, false},
        {{"Discs/tapes", "GAMES"}, false},
        {{"Deleted objects", "GONE"}, false},
        {{"Filingsystems", "DFS"}, true},
        {{"Discs/tapes", "GAMES", "ELITE"}, true},
    };
    for (const auto& c : cases) {
      TMyTreeNode* pNode = c.aPath.isEmpty() ? tree.RootNode() : f->Node(c.aPath);
      tree.setCurrentItem(pNode, 0, QItemSelectionModel::ClearAndSelect);
      QTest::keyClick(&tree, Qt::Key_F2);
      QCOMPARE(tree.lEditingNode(), c.lEdits);
      QCOMPARE(tree.findChild<QLineEdit*>("edtRename") != nullptr, c.lEdits);
      if (c.lEdits) {
        QTest::keyClick(tree.findChild<QLineEdit*>("edtRename"), Qt::Key_Escape);
        QVERIFY(!tree.lEditingNode());
        // A closed editor is deleted later, through a posted event, and no event loop runs here to
        // deliver it. Without this line the next case could find the old edtRename and send its
        // keys there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor
      }
    }
    // Two edits were opened and left with Escape, and neither may have touched the catalogue.
    QVERIFY(!f->Main().objZelto().lAnyBytesUnwritten());
  }

  void renameKeepsTheGroupPrefixAndFiltersTypedCharacters() {
    auto f = Open({Image("GAMES.ELITE")});
    TObjectTree& tree = Tree(*f);
    TMyTreeNode* pElite = f->Node({"Discs/tapes", "GAMES", "ELITE"});
    const PRZelto_CatalogueEntry pEntry = pElite->Data();
    tree.setCurrentItem(pElite, 0, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(&tree, Qt::Key_F2);
    auto* pEdit = tree.findChild<QLineEdit*>("edtRename");
    QVERIFY(pEdit);
    pEdit->selectAll();
    // Ten characters are typed and six remain: the space, the accented e, the control character
    // and the tab are dropped while typing. The earlier selectAll makes the first accepted
    // character replace ELITE.
    TypeText(pEdit, QString::fromUtf8("Su per\xc3\xa9\x01\t!"));
    QCOMPARE(pEdit->text(), QString("Super!"));
    QTest::keyClick(pEdit, Qt::Key_Return);
    // The commit may reach the catalogue by way of the event loop, so this check polls and the
    // ones after it can compare directly. The edit held just the last part of the name; GAMES. is
    // put in front again when it is stored.
    QTRY_COMPARE(QString::fromLatin1(zelto::EntryName(*pEntry).c_str()), QString("GAMES.Super!"));
    QCOMPARE(pElite->Text(), QString("Super!"));
    QVERIFY(!tree.lEditingNode());
    // The labels and the cache indicator follow at once.
    QCOMPARE(Control<TObjectDetails>(f->Main(), "grpbxObjectInfo")->lblObjectFullname->text(), QString("GAMES.Super!"));
    QVERIFY(f->Main().objZelto().lAnyBytesUnwritten());
    // Reloading is disabled as long as changed bytes wait to be written.
    QVERIFY(!Control<QAction>(f->Main(), "actnReloadDrive")->isEnabled());
  }

  void aNameLongerThanTheFieldIsRefusedWithTheRoomLeft() {
    auto f = Open({Image("GAMES.ELITE")});
    TObjectTree& tree = Tree(*f);
    TMyTreeNode* pElite = f->Node({"Discs/tapes", "GAMES", "ELITE"});
    const PRZelto_CatalogueEntry pEntry = pElite->Data();

    QString strText(43, QChar('N'));  // "GAMES." + 43 = 49 characters
    // Calls the handler directly, which skips the editor and whatever limits it sets. The text is
    // passed by reference, and the handler writes back what the node is to show.
    tree.treevwObjectsEdited(pElite, strText);
    QCOMPARE(f->rMessages.Texts(),
             std::vector<std::string>({"The name you entered is too long (only 42 characters allowed)"}));
    QCOMPARE(f->rMessages.aShown[0].kind, TMsgKind::Error);
    QCOMPARE(f->rMessages.aShown[0].buttons, TMsgButtons::OK);
    // After a refusal the text is the old label again, so the node goes on showing ELITE and
    // matches its unchanged entry.
    QCOMPARE(strText, QString("ELITE"));
    QCOMPARE(zelto::EntryName(*pEntry), std::string("GAMES.ELITE"));
    QVERIFY(!f->Main().objZelto().lAnyBytesUnwritten());

    // The limit is 48 characters for the full name. "GAMES." takes 6 of them, which leaves the 42
    // named in the message; 42 must pass where 43 did not.
    strText = QString(42, QChar('N'));  // exactly 48
    tree.treevwObjectsEdited(pElite, strText);
    QCOMPARE(zelto::EntryName(*pEntry), "GAMES." + std::string(42, 'N'));
    QCOMPARE(f->rMessages.aShown.size(), std::size_t{1});
  }

  void leavingTheEditorWithoutAChangeChangesNothing() {
    auto f = Open({Image("GAMES.ELITE")});
    TObjectTree& tree = Tree(*f);
    TMyTreeNode* pElite = f->Node({"Discs/tapes", "GAMES", "ELITE"});
    tree.setCurrentItem(pElite, 0, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(&tree, Qt::Key_F2);
    auto* pEdit = tree.findChild<QLineEdit*>("edtRename");
    QVERIFY(pEdit);
    // Leaving the editor commits what it holds: the same name.
    QTest::keyClick(pEdit, Qt::Key_Return);
    QTRY_VERIFY(!tree.lEditingNode());
    QCOMPARE(pElite->Text(), QString("ELITE"));
    QCOMPARE(zelto::EntryName(*pElite->Data()), std::string("GAMES.ELITE"));
    // An unchanged name must not count as a rename. Otherwise opening and leaving the editor would
    // mark the catalogue as unwritten and disable reloading.
    QVERIFY(!f->Main().objZelto().lAnyBytesUnwritten());
    QVERIFY(Control<QAction>(f->Main(), "actnReloadDrive")->isEnabled());
    QVERIFY(f->rMessages.aShown.empty());
  }

  void aMovedObjectJoinsTheGroupOfItsNameWhereverItStands() {
    // Catalogue order puts the ADFS group ARCHIVE after WORK, so a search from the
    // last child that stops early would miss WORK.
    auto f =
        Open({Image("GAMES.MAZE"), Image("WORK.NOTES"), TestObject(zelto::kTypeImage, zelto::kImageADFS, "ARCHIVE.Y")});
    TObjectTree& tree = Tree(*f);
    tree.setCurrentItem(f->Node({"Discs/tapes", "GAMES", "MAZE"}), 0, QItemSelectionModel::ClearAndSelect);
    tree.DropOnto(f->Node({"Discs/tapes", "WORK"}));
    QCOMPARE(Names(f->Main().objZelto()), QStringList({"ARCHIVE.Y", "WORK.MAZE", "WORK.NOTES"}));
    // Discs/tapes is the last kind group, so whatever follows its line belongs to it. GAMES is
    // gone because MAZE was its one object, and the groups come out sorted, with ARCHIVE ahead of
    // WORK.
    const QStringList aLines = f->TreeLines();
    QCOMPARE(aLines.mid(aLines.indexOf("Discs/tapes") + 1),
             QStringList({"  ARCHIVE", "    Y", "  WORK", "    MAZE", "    NOTES"}));
  }

  void deletingThousandsKeepsTheExpandedGroupsAndTheSelection() {
    std::vector<TRTestObject> aObjects;
    // Spreads 2000 tools over the seven groups T0 to T6; number 8, for example, is T1.X8. At 512
    // each they come to 1,024,000, well within the 8 MiB card.
    for (int i = 0; i < 2000; ++i)
      aObjects.push_back(TestObject(zelto::kTypeTool, 0, "T" + std::to_string(i % 7) + ".X" + std::to_string(i), 512));
    aObjects.push_back(Image("KEEP.ME"));
    TTestCard card(8 * 1024 * 1024);
    card.Format(aObjects);
    TGuiFixture f(card.pCard);
    f.Open();
    TObjectTree& tree = Tree(f);
    TMyTreeNode* pKeep = f.Node({"Discs/tapes", "KEEP", "ME"});
    tree.SelectTreeNode(pKeep->Data());  // expands KEEP
    // With the Tools group as the current node, the delete action applies to everything below it.
    tree.setCurrentItem(tree.KindGroup(TObjectTree::kTools), 0, QItemSelectionModel::ClearAndSelect);
    Control<QAction>(f.Main(), "actnDeleteObjects")->trigger();
    QCOMPARE(tree.KindGroup(TObjectTree::kTools)->childCount(), 0);
    QCOMPARE(tree.KindGroup(TObjectTree::kDeletedObjects)->childCount(), 2000);
    // Deleted objects are listed flat under their full names, so the group has 2000 direct
    // children and the label is T0.X0, not X0.
    QCOMPARE(tree.KindGroup(TObjectTree::kDeletedObjects)->ChildNode(0)->Text(), QString("T0.X0"));
    // pKeep was fetched before the delete and is used again here, so the nodes must be moved in
    // place. Building the tree anew would destroy this node, and with it the expanded state.
    QVERIFY(pKeep->parent()->isExpanded());
    QCOMPARE(tree.CurrentNode(), tree.KindGroup(TObjectTree::kTools));
    QCOMPARE(tree.SelectedNodes(), std::vector<TMyTreeNode*>({tree.KindGroup(TObjectTree::kTools)}));
  }

  void dropAcceptance() {
    auto f = Open({Image("GAMES.ELITE"), Image("GAMES.CHUCKIE"), Image("OLD.X"), Image("TOP"),
                   TestObject(zelto::kTypeTool, 0, "TOOL"), TestObject(zelto::kTypeDeleted, 1, "GONE")});
    TObjectTree& tree = Tree(*f);
    auto N = [&f](const QStringList& a) { return f->Node(a); };
    const QStringList elite{"Discs/tapes", "GAMES", "ELITE"}, chuckie{"Discs/tapes", "GAMES", "CHUCKIE"},
        games{"Discs/tapes", "GAMES"}, old{"Discs/tapes", "OLD"}, x{"Discs/tapes", "OLD", "X"},
        top{"Discs/tapes", "TOP"}, discs{"Discs/tapes"}, tools{"Tools"}, tool{"Tools", "TOOL"},
        gone{"Deleted objects", "GONE"};
    // An object as target stands for the group it is in. Discs and tapes, or groups of them, may
    // go to another place under Discs/tapes, but not to where they already are, not onto or below
    // themselves and not into another kind group. TOP lies directly under Discs/tapes, so ELITE
    // may be dropped on it, while TOP itself may not go to Discs/tapes.
    const struct {
      QStringList d, t;
      bool lAccepted;
    } cases[] = {
        {elite, chuckie, false},  // a sibling object
        {elite, games, false},    // its own group
        {elite, old, true},      {elite, x, true},      {elite, discs, true},
        {elite, top, true},      {elite, tools, false}, {elite, tool, false},
        {elite, elite, false},   {games, elite, false},  // below the dragged group
        {games, games, false},   {games, old, true},    {games, discs, false},
        {games, x, true},        {top, discs, false},   {top, old, true},
        {top, elite, true},      {gone, discs, false},  {tool, discs, false},
    };
    for (const auto& c : cases) {
      // DropAccepted answers false for a null node, so a mistyped path would let the cases that
      // expect false pass unnoticed. Both nodes are therefore checked first.
      QVERIFY2(N(c.d) && N(c.t), qPrintable(c.d.join('/') + " " + c.t.join('/')));
      QVERIFY2(tree.DropAccepted(N(c.d), N(c.t)) == c.lAccepted, qPrintable(c.d.join('/') + " onto " + c.t.join('/')));
    }
    QVERIFY(!tree.DropAccepted(N(elite), tree.RootNode()));
    QVERIFY(!tree.DropAccepted(nullptr, N(discs)));
    QVERIFY(!tree.DropAccepted(N(elite), nullptr));
  }

  // Dragged and target paths are relative to Discs/tapes, so an empty target is that group itself.
  // A moved object gets the target's path in front of its last part, and a moved group keeps its
  // own name as well: GAMES onto OLD turns GAMES.B into OLD.GAMES.B. With one break allowed this
  // shows as "GAMES.B" inside OLD.
  void dropRenamesAndRefilesTheMovedImages_data() {
    QTest::addColumn<int>("intBreaks");
    QTest::addColumn<QStringList>("aDragged");
    QTest::addColumn<QStringList>("aTarget");
    QTest::addColumn<QStringList>("aNames");
    QTest::addColumn<QStringList>("aDiscLines");
    QTest::newRow("onto Discs/tapes") << 1 << QStringList{"GAMES", "ELITE"} << QStringList{}
                                      << QStringList{"ELITE", "GAMES.B", "OLD.X", "X.Y.Z"}
                                      << QStringList{"  ELITE", "  GAMES", "    B", "  OLD", "    X", "  X", "    Y.Z"};
    QTest::newRow("onto a group") << 1 << QStringList{"GAMES", "ELITE"} << QStringList{"OLD"}
                                  << QStringList{"GAMES.B", "OLD.ELITE", "OLD.X", "X.Y.Z"}
                                  << QStringList{"  GAMES", "    B", "  OLD", "    ELITE", "    X", "  X", "    Y.Z"};
    QTest::newRow("onto an object") << 1 << QStringList{"GAMES", "ELITE"} << QStringList{"OLD", "X"}
                                    << QStringList{"GAMES.B", "OLD.ELITE", "OLD.X", "X.Y.Z"}
                                    << QStringList{"  GAMES", "    B", "  OLD", "    ELITE", "    X", "  X", "    Y.Z"};
    QTest::newRow("a group") << 1 << QStringList{"GAMES"} << QStringList{"OLD"}
                             << QStringList{"OLD.GAMES.B", "OLD.GAMES.ELITE", "OLD.X", "X.Y.Z"}
                             << QStringList{"  OLD", "    GAMES.B", "    GAMES.ELITE", "    X", "  X", "    Y.Z"};
    // Two breaks are needed here, since with one X.Y.Z would be "Y.Z" inside X and there would be
    // no group Y to drop onto.
    QTest::newRow("into a nested group") << 2 << QStringList{"GAMES", "ELITE"} << QStringList{"X", "Y"}
                                         << QStringList{"GAMES.B", "OLD.X", "X.Y.ELITE", "X.Y.Z"}
                                         << QStringList{"  GAMES", "    B", "  OLD",       "    X",
                                                        "  X",     "    Y", "      ELITE", "      Z"};
  }
  void dropRenamesAndRefilesTheMovedImages() {
    QFETCH(int, intBreaks);
    QFETCH(QStringList, aDragged);
    QFETCH(QStringList, aTarget);
    QFETCH(QStringList, aNames);
    QFETCH(QStringList, aDiscLines);
    auto f = Open({Image("GAMES.ELITE"), Image("GAMES.B"), Image("OLD.X"), Image("X.Y.Z")}, intBreaks);
    TObjectTree& tree = Tree(*f);
    TMyTreeNode* pDragged = f->Node(QStringList{"Discs/tapes"} + aDragged);
    TMyTreeNode* pTarget = f->Node(QStringList{"Discs/tapes"} + aTarget);
    QVERIFY(pDragged && pTarget);
    // DropOnto takes just the target; what is moved comes from the selection.
    tree.setCurrentItem(pDragged, 0, QItemSelectionModel::ClearAndSelect);
    tree.DropOnto(pTarget);
    QCOMPARE(Names(f->Main().objZelto()), aNames);
    const QStringList aLines = f->TreeLines();
    QCOMPARE(aLines.mid(aLines.indexOf("Discs/tapes") + 1), aDiscLines);
    // The catalogue waits for the next flush, and the bar says so.
    QVERIFY(f->Main().objZelto().lAnyBytesUnwritten());
    QVERIFY(!Control<QAction>(f->Main(), "actnReloadDrive")->isEnabled());
  }

  void dropMovesEverySelectedImageThatMayGoThere() {
    auto f = Open({Image("GAMES.ELITE"), Image("GAMES.B"), Image("OLD.X"), Image("TOP")});
    TObjectTree& tree = Tree(*f);
    // ELITE and TOP may go to OLD; X is there already and stays as it is.
    SelectInOrder(*f, {f->Node({"Discs/tapes", "GAMES", "ELITE"}), f->Node({"Discs/tapes", "OLD", "X"}),
                       f->Node({"Discs/tapes", "TOP"})});
    // X fails the acceptance test because OLD is its own group, but that must not stop the other
    // two. TOP had no group in its name and gets one: OLD.TOP.
    tree.DropOnto(f->Node({"Discs/tapes", "OLD"}));
    QCOMPARE(Names(f->Main().objZelto()), QStringList({"GAMES.B", "OLD.ELITE", "OLD.TOP", "OLD.X"}));
    // The other three kind groups are empty, so the first four lines are the headings and the rest
    // is the content of Discs/tapes.
    QCOMPARE(f->TreeLines().mid(4), QStringList({"  GAMES", "    B", "  OLD", "    ELITE", "    TOP", "    X"}));
  }

  void aMovedNameKeepsItsFirstFortyCharacters() {
    const std::string strLong = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // 36
    auto f = Open({Image("SRC." + strLong), Image("LONGGROUP.X")});
    TObjectTree& tree = Tree(*f);
    tree.setCurrentItem(f->Node({"Discs/tapes", "SRC", QString::fromStdString(strLong)}), 0,
                        QItemSelectionModel::ClearAndSelect);
    tree.DropOnto(f->Node({"Discs/tapes", "LONGGROUP"}));
    // "LONGGROUP." has 10 characters, so 30 of the 36 remain and the name ends in "0123". All 46
    // would fit the 48 that a rename accepts; a move cuts at 40.
    QCOMPARE(Names(f->Main().objZelto()),
             QStringList({"LONGGROUP." + QString::fromStdString(strLong.substr(0, 30)), "LONGGROUP.X"}));
  }

  void droppingAGroupOntoADuplicateGroupEnds() {
    // Catalogue order can leave two groups of the same name: ZZZ from the DFS
    // discs and ZZZ again after an ADFS disc that sorts between them.
    auto f = Open({Image("ZZZ.A"), TestObject(zelto::kTypeImage, zelto::kImageADFS, "GAMES.B"),
                   TestObject(zelto::kTypeImage, zelto::kImageTape, "ZZZ.C")});
    TObjectTree& tree = Tree(*f);
    TMyTreeNode* pDiscs = tree.KindGroup(TObjectTree::kDiscsTapes);
    QCOMPARE(pDiscs->childCount(), 3);
    // The two ZZZ groups cannot be told apart by path, so they are taken by position: 0 is the one
    // with A, 2 the one with C.
    tree.setCurrentItem(pDiscs->ChildNode(2), 0, QItemSelectionModel::ClearAndSelect);
    tree.DropOnto(pDiscs->ChildNode(0));
    // Equal names do not make the two groups the same node, so the drop is accepted and the
    // dragged group's name is put below the target's: ZZZ.C becomes ZZZ.ZZZ.C. The call also has
    // to return, although source and target match by name.
    QCOMPARE(Names(f->Main().objZelto()), QStringList({"GAMES.B", "ZZZ.A", "ZZZ.ZZZ.C"}));
  }
};

// Supplies main() with an application object and runs the private slots as tests, taking the rows
// from the slot of the same name ending in _data. The class is declared in a source file, so the
// moc output has to be included below for Q_OBJECT to link.
QTEST_MAIN(TObjectTreeTest)
#include "ObjectTreeTest.moc"
