// Objects dragged out of the tree as files: what the drag carries, the names and
// bytes of its files, the objects left out, and the drags that never start.

#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include "commands/CommandsTestSupport.h"
#include "gui/commands/DragObjects.h"
#include "gui/commands/SaveObjects.h"

namespace {

// A failed read gives two messages: this one from the device, then the general one about Zelto.
// The tests expect them in that order.
const char kReadError[] = "Error - Could not read from device 'memcard'\nInput/output error";

TRTestObject WithData(std::uint8_t intMain, std::uint8_t intSub, const std::string& strName,
                      std::vector<std::uint8_t> aData) {
  TRTestObject r = TestObject(intMain, intSub, strName);
  r.aData = std::move(aData);
  return r;
}

TRTestObject Disc(const std::string& strName) {
  return WithData(zelto::kTypeImage, zelto::kImageDFS, strName, DFSSideEndingAt(strName, 40));
}

TRTestObject UEFTape(const std::string& strName) {
  TRTestObject r = TestObject(zelto::kTypeImage, zelto::kImageTape, strName, 2048);
  const char aSignature[] = "UEF File!";
  // sizeof counts the terminating zero, so ten bytes are copied: the nine characters and the zero
  // that belongs to the signature. They make the tape a UEF file, which the expected name TAPE.uef
  // depends on.
  std::copy(aSignature, aSignature + sizeof aSignature, r.aData.begin());
  return r;
}

// Larger than the store's cache and than what is read without a progress window.
TRTestObject Big(const std::string& strName) {
  std::vector<std::uint8_t> aData(1536 * 1024);
  // The second term shifts the pattern by one for each 256 bytes, so neighbouring blocks differ
  // and the sequence repeats only after 65536 bytes. A block lost, doubled or swapped within a
  // long read shows up in the comparison.
  for (std::size_t i = 0; i < aData.size(); ++i) aData[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return WithData(zelto::kTypeImage, zelto::kImageADFS, strName, aData);
}

// The drag files' names (without their folder) and bytes, in order.
QStringList Names(const QMimeData& rMime) {
  QStringList a;
  for (const QUrl& url : rMime.urls()) a.append(QFileInfo(url.toLocalFile()).fileName());
  return a;
}

// Looks into subfolders and at hidden files, but lists files only: an empty folder left behind
// does not count.
QStringList FilesIn(const QString& strFolder) {
  QStringList a;
  QDirIterator it(strFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) a.append(QFileInfo(it.next()).fileName());
  return a;
}

}  // namespace

class TDragObjectsTest : public QObject {
  Q_OBJECT

 private:
  // Dragged files go to TMPDIR: a folder of the test's own, so that what is left
  // behind can be seen.
  QTemporaryDir FTemp;
  // Kept so that cleanupTestCase can put the environment back.
  QByteArray FstrOldTmp;

  // What the tree's drag start handed to the drag: its mime data (copied) and actions.
  struct TRStartedDrag {
    // Counts the runs, so that 0 shows that no drag began and 1 that a single gesture did not
    // start two.
    int intCount = 0;
    QList<QUrl> aUrls;
    QStringList aFormats;
    Qt::DropActions actions;
    Qt::DropAction defaultAction = Qt::IgnoreAction;
  };
  // The runner takes the place of executing the drag, which would wait for a drop that never comes
  // in a test. The lists are copied because the mime data belongs to the drag and goes with it.
  // The lambda holds r by reference, so r must live as long as drags can start.
  static void CatchDrags(TCommandsWindow& w, TRStartedDrag& r) {
    w.Tree().SetDragRunner([&r](QDrag& rDrag, Qt::DropActions actions, Qt::DropAction defaultAction) {
      ++r.intCount;
      r.aUrls = rDrag.mimeData()->urls();
      r.aFormats = rDrag.mimeData()->formats();
      r.actions = actions;
      r.defaultAction = defaultAction;
    });
  }
  // Presses the left button on the node and moves the mouse intDistance pixels down,
  // as a user starts a drag.
  static void PressAndMove(TCommandsWindow& w, TMyTreeNode* pNode, int intDistance) {
    TObjectTree& rTree = w.Tree();
    // The events need a position inside the viewport, so the node has to be scrolled into view
    // before its rectangle is taken.
    rTree.scrollToItem(pNode);
    QWidget* pViewport = rTree.viewport();
    const QPoint at = rTree.visualItemRect(pNode).center();
    // sendEvent delivers at once, so a drag starts and its runner returns within the move that
    // passes the start distance. In a move no button changes, hence NoButton, while the held left
    // button is in the buttons.
    const auto Send = [pViewport](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
      QMouseEvent event(type, pos, pViewport->mapToGlobal(pos), button, buttons, Qt::NoModifier);
      QApplication::sendEvent(pViewport, &event);
    };
    Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, at + QPoint(0, 1), Qt::NoButton, Qt::LeftButton);
    // Measured from the press, not from the move before it. With a start distance of 10, the
    // callers' +4 gives 14 pixels and a drag, and -2 gives 8 and none.
    Send(QEvent::MouseMove, at + QPoint(0, intDistance), Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, at + QPoint(0, intDistance), Qt::LeftButton, Qt::NoButton);
  }

 private slots:
  void initTestCase() {
    QVERIFY(FTemp.isValid());
    FstrOldTmp = qgetenv("TMPDIR");
    // Set before the first window exists, so that no drag file can land in the real temporary
    // folder.
    qputenv("TMPDIR", FTemp.path().toLocal8Bit());
  }
  void cleanupTestCase() { qputenv("TMPDIR", FstrOldTmp); }
  // Qt Test calls this after each test, when the test's window is already destroyed. Files still
  // found here were left behind by that window, and the message lists them.
  void cleanup() { QVERIFY2(FilesIn(FTemp.path()).isEmpty(), qPrintable(FilesIn(FTemp.path()).join(", "))); }

  void aDragFromTheTreeCarriesTheObjectsAsSaveWritesThem() {
    {
      TCommandsWindow w({Disc("ELITE"), TestObject(zelto::kTypeTool, 0, "ROM", 16384), UEFTape("TAPE")});
      TRStartedDrag rDrag;
      CatchDrags(w, rDrag);
      w.Select({w.Node({"Discs/tapes", "ELITE"}), w.Node({"Tools", "ROM"}), w.Node({"Discs/tapes", "TAPE"})});
      // The press lands on the middle one of three selected nodes. It must neither reduce the
      // selection to ROM nor put ROM first: the files follow the order of the selection.
      PressAndMove(w, w.Node({"Tools", "ROM"}), QApplication::startDragDistance() + 4);
      QCOMPARE(rDrag.intCount, 1);
      // Only copying is offered, so a drop target cannot treat the drag as a move.
      QCOMPARE(rDrag.actions, Qt::DropActions(Qt::CopyAction));
      QCOMPARE(rDrag.defaultAction, Qt::CopyAction);
      // The tree's own format goes with the files: a drop on a name group still moves.
      QVERIFY(rDrag.aFormats.contains(QStringLiteral("application/x-zeltoexplorer-tree-nodes")));
      QCOMPARE(rDrag.aUrls.size(), 3);
      QStringList aNames;
      for (const QUrl& url : rDrag.aUrls) {
        QVERIFY(url.isLocalFile());
        aNames.append(QFileInfo(url.toLocalFile()).fileName());
      }
      QCOMPARE(aNames, QStringList({"ELITE.ssd", "ROM.bin", "TAPE.uef"}));
      // Each file holds the object's bytes exactly as Save writes them.
      const std::vector<std::string> aObjects = {"ELITE", "ROM", "TAPE"};
      QTemporaryDir saved;
      for (int i = 0; i < 3; ++i) {
        const PRZelto_CatalogueEntry pEntry = w.Entry(aObjects[static_cast<std::size_t>(i)]);
        const QString strSaved = saved.filePath(QString::number(i));
        QVERIFY(SaveObjectToFile(w.Zelto(), *pEntry, strSaved, w.Messages()));
        // Three sources have to agree: the dragged file, the file written by Save and the bytes on
        // the card.
        const QByteArray aDragged = FileBytes(rDrag.aUrls[i].toLocalFile());
        QCOMPARE(aDragged, FileBytes(strSaved));
        QCOMPARE(aDragged, w.CardBytes(*pEntry));
      }
      const QByteArray aDisc = Bytes(Disc("ELITE").aData);
      QCOMPARE(FileBytes(rDrag.aUrls[0].toLocalFile()).left(aDisc.size()), aDisc);
      // The folder is private to the user.
      const QFileInfo folder(QFileInfo(rDrag.aUrls[0].toLocalFile()).absolutePath());
      // Every right of the group and of others is masked out and must be absent; the owner's
      // rights are left open.
      QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                       QFile::WriteOther | QFile::ExeOther),
               QFile::Permissions());
      QVERIFY(w.MessageTexts().empty());
      // The files stay for the file manager after the drag has ended ...
      QCoreApplication::processEvents();
      QVERIFY(QFile::exists(rDrag.aUrls[0].toLocalFile()));
    }
    // ... and go with the window (cleanup finds TMPDIR empty).
  }

  void aShortMoveStartsNoDrag() {
    TCommandsWindow w({Disc("ELITE")});
    TRStartedDrag rDrag;
    CatchDrags(w, rDrag);
    w.SelectPath({"Discs/tapes", "ELITE"});
    PressAndMove(w, w.Node({"Discs/tapes", "ELITE"}), QApplication::startDragDistance() - 2);
    QCOMPARE(rDrag.intCount, 0);
    QCOMPARE(w.Tree().SelectedNodes(), std::vector<TMyTreeNode*>{w.Node({"Discs/tapes", "ELITE"})});
  }

  void theNextDragReplacesTheFilesOfTheLastOne() {
    TCommandsWindow w({Disc("ELITE"), TestObject(zelto::kTypeTool, 0, "ROM", 1024)});
    w.SelectPath({"Discs/tapes", "ELITE"});
    const std::unique_ptr<QMimeData> pFirst = w.Commands().MakeDragMimeData(w.Tree().SelectedNodes());
    QVERIFY(pFirst && pFirst->urls().size() == 1);
    w.SelectPath({"Tools", "ROM"});
    const std::unique_ptr<QMimeData> pSecond = w.Commands().MakeDragMimeData(w.Tree().SelectedNodes());
    QVERIFY(pSecond && pSecond->urls().size() == 1);
    // The URLs of earlier mime data work only until the next call, which removes the old files
    // together with their folder.
    QVERIFY(!QFile::exists(pFirst->urls()[0].toLocalFile()));
    QVERIFY(!QFileInfo::exists(QFileInfo(pFirst->urls()[0].toLocalFile()).absolutePath()));
    QCOMPARE(FilesIn(FTemp.path()), QStringList({"ROM.bin"}));
  }

  // Save's rules for a selection: object nodes only; deleted objects stay behind.
  void groupsRootAndDeletedObjectsGiveNoFiles() {
    TCommandsWindow w({TestObject(zelto::kTypeTool, 0, "ROM", 1024), Disc("GAMES.ELITE"),
                       TestObject(zelto::kTypeDeleted, 2, "GONE", 512)});
    w.Select({w.Tree().RootNode(), w.Node({"Discs/tapes", "GAMES"}), w.Node({"Deleted objects", "GONE"}),
              w.Node({"Tools", "ROM"})});
    // Unlike Delete, a selected group does not bring the objects below it: ELITE is missing
    // although GAMES is selected.
    const std::unique_ptr<QMimeData> pMime = w.Commands().MakeDragMimeData(w.Tree().SelectedNodes());
    QVERIFY(pMime);
    QCOMPARE(Names(*pMime), QStringList({"ROM.bin"}));
    w.Select({w.Node({"Discs/tapes", "GAMES"})});
    const std::unique_ptr<QMimeData> pGroup = w.Commands().MakeDragMimeData(w.Tree().SelectedNodes());
    // Nothing to drag still gives mime data, only without URLs. A null pointer is kept for a
    // failed read, a cancel or a running operation.
    QVERIFY(pGroup && !pGroup->hasUrls());
    QVERIFY(w.MessageTexts().empty());
  }

  void objectsOfOneNameGetFilesOfTheirOwn() {
    TCommandsWindow w({TestObject(zelto::kTypeTool, 0, "ROM", 512), TestObject(zelto::kTypeTool, 0, "ROM", 1024),
                       TestObject(zelto::kTypeTool, 0, "rom", 1536), Disc("A:B")});
    std::vector<TMyTreeNode*> aNodes;
    // The nodes are taken by index because two of them have the same path, and a lookup by name
    // could not tell them apart.
    for (int i = 0; i < w.Node({"Tools"})->childCount(); ++i) aNodes.push_back(w.Node({"Tools"})->ChildNode(i));
    aNodes.push_back(w.Node({"Discs/tapes", "A:B"}));
    w.Select(aNodes);
    const std::unique_ptr<QMimeData> pMime = w.Commands().MakeDragMimeData(w.Tree().SelectedNodes());
    QVERIFY(pMime);
    QCOMPARE(Names(*pMime), QStringList({"ROM.bin", "ROM (2).bin", "rom (3).bin", "A_B.ssd"}));
    QStringList aSizes;
    for (const QUrl& url : pMime->urls()) aSizes.append(QString::number(QFileInfo(url.toLocalFile()).size()));
    // The sizes differ, so they prove that each numbered name belongs to the right object and not
    // just that the names are distinct.
    QCOMPARE(aSizes, QStringList({"512", "1024", "1536", QString::number(Disc("A:B").aData.size())}));
  }

  void fileNamesAreSafeAndDistinct() {
    const struct {
      const char* strProposed;
      const char* strExt;
      const char* strName;
    } cases[] = {
        {"ELITE.SSD", "ssd", "ELITE.SSD"},
        {"TOOL.SSD", "bin", "TOOL.SSD.bin"},
        {"ELITE", "ssd", "ELITE (2).ssd"},
        {"elite.ssd", "ssd", "elite (3).ssd"},
        {"A:B*?\"<>|C", "bin", "A_B______C.bin"},
        {"", "bin", "_.bin"},
        {"GAMES.X", "", "GAMES.X"},
        {"games.x", "", "games.x (2)"},
    };
    // The set is shared by all rows, so their order matters. ELITE.SSD already has its extension
    // in another case and is kept; ELITE then becomes ELITE.ssd, which clashes when case is
    // ignored and gets (2), and elite.ssd gets (3). The number goes before the extension, or at
    // the end if none is given, as in "games.x (2)".
    QSet<QString> aTaken;
    for (const auto& c : cases) QCOMPARE(DragFileName(c.strProposed, c.strExt, aTaken), QString(c.strName));
  }

  void aFailedReadShowsSavesMessageAndStartsNoDrag() {
    TCommandsWindow w({TestObject(zelto::kTypeTool, 0, "ROM", 1024), Big("BIG")}, 1, 8 * 1024 * 1024);
    TRStartedDrag rDrag;
    CatchDrags(w, rDrag);
    w.Select({w.Node({"Tools", "ROM"}), w.Node({"Discs/tapes", "BIG"})});
    // The next access to the card fails, whichever kind it is. The count is absolute, so it has to
    // be set again before the second attempt.
    w.pFixture->pCard->intFailAnyAt = w.pFixture->pCard->intOps + 1;
    QVERIFY(!w.Commands().MakeDragMimeData(w.Tree().SelectedNodes()));
    QCOMPARE(w.MessageTexts(), (std::vector<std::string>{kReadError, "Could not read from Zelto."}));
    // The same through the tree: no drag at all.
    w.Messages().aShown.clear();
    w.pFixture->pCard->intFailAnyAt = w.pFixture->pCard->intOps + 1;
    // Pressed on the focused node: the details pane reads nothing meanwhile.
    PressAndMove(w, w.Node({"Discs/tapes", "BIG"}), QApplication::startDragDistance() + 4);
    QCOMPARE(rDrag.intCount, 0);
    QCOMPARE(w.MessageTexts(), (std::vector<std::string>{kReadError, "Could not read from Zelto."}));
  }

  void aLongReadShowsProgressAndCancelStartsNoDrag() {
    TCommandsWindow w({Big("BIG")}, 1, 8 * 1024 * 1024);
    w.SelectPath({"Discs/tapes", "BIG"});
    w.Progress().CancelAt(1);
    // Building the window may have used the progress as well, so the counts are compared with
    // their values from here.
    const std::size_t intStarts = w.Progress().aStarts.size();
    const int intFinishes = w.Progress().intFinishes;
    QVERIFY(!w.Commands().MakeDragMimeData(w.Tree().SelectedNodes()));
    QCOMPARE(w.Progress().aStarts.size(), intStarts + 1);
    QCOMPARE(w.Progress().aStarts.back(), std::string("Preparing 1 object for dragging..."));
    QCOMPARE(w.Progress().intFinishes, intFinishes + 1);
    QVERIFY(w.MessageTexts().empty());
    // A cancelled read must end its operation; otherwise the next call would be refused, as
    // noDragWhileAnOperationRuns shows.
    QVERIFY(!w.Main().Context().lOperationRunning());
    // Without Cancel the whole object comes out.
    w.Progress().CancelAt(0);
    const std::unique_ptr<QMimeData> pMime = w.Commands().MakeDragMimeData(w.Tree().SelectedNodes());
    QVERIFY(pMime);
    QCOMPARE(FileBytes(pMime->urls().value(0).toLocalFile()), Bytes(Big("BIG").aData));
    QCOMPARE(w.Progress().aExtra.back(), std::string("BIG"));
  }

  void noDragWhileAnOperationRuns() {
    TCommandsWindow w({Disc("ELITE")});
    TRStartedDrag rDrag;
    CatchDrags(w, rDrag);
    w.SelectPath({"Discs/tapes", "ELITE"});
    w.Main().Context().Progress().Start("Squashing...", true, true);
    QVERIFY(!w.Commands().MakeDragMimeData(w.Tree().SelectedNodes()));
    PressAndMove(w, w.Node({"Discs/tapes", "ELITE"}), QApplication::startDragDistance() + 4);
    QCOMPARE(rDrag.intCount, 0);
    w.Main().Context().Progress().Finish();
    // The same gesture now starts a drag, which shows that the running operation, and not the
    // gesture, held the first one back.
    PressAndMove(w, w.Node({"Discs/tapes", "ELITE"}), QApplication::startDragDistance() + 4);
    QCOMPARE(rDrag.intCount, 1);
  }
};

QTEST_MAIN(TDragObjectsTest)
#include "DragObjectsTest.moc"
