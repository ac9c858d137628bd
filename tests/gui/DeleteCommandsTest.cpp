// Delete (into "Deleted objects" or for good), Remove Deleted objects and Format,
// with the tree tidied and the usage bar, cache indicator and details pane up to date.

#include "commands/CommandsTestSupport.h"

namespace {

// Tools hold 1024 bytes each, so a test can work out what deleting one frees: the data plus a
// header block of 512 bytes.
TRTestObject Tool(const std::string& strName) { return TestObject(zelto::kTypeTool, 0, strName, 1024); }
TRTestObject Disc(const std::string& strName) {
  return TestObject(zelto::kTypeImage, zelto::kImageADFS, strName, 2048);
}

// Seven objects, a number the catalogue checks count on: deleting the four tools for good leaves
// 3, and deleting any three objects leaves 4. A dot in a name makes a name group in the tree, so
// T.X and T.Y share the group T while PLAIN sits directly under Tools. A name changed or an object
// added here shifts the expected tree lines of several tests.
std::vector<TRTestObject> Card() {
  return {Tool("T.X"),
          Tool("T.Y"),
          Tool("U.Z"),
          Tool("PLAIN"),
          Disc("GAMES.ELITE"),
          Disc("GAMES.CHESS"),
          TestObject(zelto::kTypeFilingSystem, 2, "DFS", 1024)};
}

// The group node stays in the tree when it holds no objects, so the expected tree starts like this
// whenever objects are deleted for good.
const QStringList kFixed = {"Deleted objects"};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name. Every test builds its own window and card, so none depends on what
// another left behind.
class TDeleteCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // No answer is queued, yet the move goes ahead: an unanswered question counts as confirmed in
  // these tests. The refusal has to be queued explicitly, as answeringNoDeletesNothing does.
  void aSingleObjectIsMovedToDeletedObjects() {
    TCommandsWindow w(Card());
    const std::int64_t intUsed = w.Zelto().intTotalUsed();
    w.SelectPath({"Discs/tapes", "GAMES", "ELITE"});
    w.Action("actnDeleteObjects")->trigger();
    QCOMPARE(w.Messages().aShown.size(), std::size_t{1});
    QCOMPARE(w.Messages().aShown[0].kind, TMsgKind::Confirmation);
    QCOMPARE(w.Messages().aShown[0].buttons, TMsgButtons::YesNo);
    QCOMPARE(w.Messages().aShown[0].strText,
             std::string("The object 'GAMES.ELITE' will be moved to 'Deleted objects'.\n\n"
                         "Do you want to move this object?"));
    // The leading number is the entry's type, 0 for a deleted object. The entry stays in the
    // catalogue under its full dotted name.
    QVERIFY(w.CatalogueLines().contains("0 GAMES.ELITE"));
    // Below "Deleted objects" the name is shown whole, without a GAMES group. The GAMES group
    // under "Discs/tapes" survives because CHESS is still in it.
    QCOMPARE(w.TreeLines(),
             QStringList({"Deleted objects", "  GAMES.ELITE", "Filingsystems", "  DFS", "Tools", "  PLAIN", "  T",
                          "    X", "    Y", "  U", "    Z", "Discs/tapes", "  GAMES", "    CHESS"}));
    // The object keeps its space until deleted objects are removed.
    QCOMPARE(w.Zelto().intTotalUsed(), intUsed);
    QVERIFY(w.Action("actnRemoveDeletedObjects")->isEnabled());
    QVERIFY(w.Zelto().lAnyBytesUnwritten());
    QCOMPARE(w.StaleState(), QString());
  }

  void aSingleObjectIsDeletedForGood() {
    // The last argument selects deleting for good instead of moving. The card size before it is
    // given only to reach that parameter.
    TCommandsWindow w(Card(), 1, 4 * 1024 * 1024, false);
    const std::int64_t intUsed = w.Zelto().intTotalUsed();
    const QString strHint = w.BarHint();
    w.SelectPath({"Tools", "PLAIN"});
    w.Action("actnDeleteObjects")->trigger();
    QCOMPARE(w.MessageTexts(), std::vector<std::string>({"The object 'PLAIN' will be deleted permanently.\n\n"
                                                         "Do you want to delete this object?"}));
    QVERIFY(!w.Entry("PLAIN"));
    // Its space is free at once: 1024 bytes and the header block.
    QCOMPARE(w.Zelto().intTotalUsed(), intUsed - 1024 - 512);
    // Only a difference is checked, not the wording. The hint has to change here because the used
    // space did, unlike after a move.
    QVERIFY(w.BarHint() != strHint);
    // Six lines are enough: PLAIN sorts ahead of T, so its node would take the fifth place if it
    // were still in the tree.
    QCOMPARE(w.TreeLines().mid(0, 6),
             QStringList({"Deleted objects", "Filingsystems", "  DFS", "Tools", "  T", "    X"}));
    QVERIFY(!w.Action("actnRemoveDeletedObjects")->isEnabled());
    QCOMPARE(w.StaleState(), QString());
  }

  void theKindGroupToolsIsDeletedWithEveryNameGroupBelowIt_data() {
    QTest::addColumn<bool>("lMove");
    QTest::newRow("moved") << true;
    QTest::newRow("for good") << false;
  }
  // Both ways of deleting share one test, because they must pick the same objects and differ only
  // in where these end up.
  void theKindGroupToolsIsDeletedWithEveryNameGroupBelowIt() {
    QFETCH(bool, lMove);
    TCommandsWindow w(Card(), 1, 4 * 1024 * 1024, lMove);
    w.SelectPath({"Tools"});
    // The Delete key is tested instead of the action, and the release alone has to start the
    // command.
    QTest::keyRelease(Control<TObjectTree>(w.Main(), "treevwObjects"), Qt::Key_Delete);
    QCOMPARE(
        w.MessageTexts(),
        std::vector<std::string>({lMove ? "All items in the subtree of 'Tools' will be moved to 'Deleted objects'.\n\n"
                                          "Do you want to move these objects?"
                                        : "All items in the subtree of 'Tools' will be deleted permanently.\n\n"
                                          "Do you want to delete these objects?"}));
    const QStringList aRest = {"Filingsystems", "  DFS", "Tools", "Discs/tapes", "  GAMES", "    CHESS", "    ELITE"};
    QCOMPARE(w.TreeLines(),
             lMove ? QStringList({"Deleted objects", "  PLAIN", "  T.X", "  T.Y", "  U.Z"}) + aRest : kFixed + aRest);
    // Moved objects keep their entries, so all 7 remain. For good, the four tools go and 7 - 4 = 3
    // are left.
    QCOMPARE(w.Zelto().aCatalogue().size(), lMove ? std::size_t{7} : std::size_t{3});
    QCOMPARE(w.StaleState(), QString());
  }

  void aMultipleSelectionIsDeletedAsAGroup_data() {
    QTest::addColumn<bool>("lMove");
    QTest::newRow("moved") << true;
    QTest::newRow("for good") << false;
  }
  // T.X is reached twice, through its group T and by its own node. The distinct objects are T.X,
  // T.Y and GAMES.CHESS, so three must go; handling T.X a second time would act on an object
  // already dealt with.
  void aMultipleSelectionIsDeletedAsAGroup() {
    QFETCH(bool, lMove);
    TCommandsWindow w(Card(), 1, 4 * 1024 * 1024, lMove);
    // A name group and an object inside it, another object: each object goes once.
    w.Select({w.Node({"Tools", "T"}), w.Node({"Tools", "T", "X"}), w.Node({"Discs/tapes", "GAMES", "CHESS"})});
    w.Action("actnDeleteObjects")->trigger();
    QCOMPARE(w.MessageTexts(),
             std::vector<std::string>({lMove ? "The selected objects will be moved to 'Deleted objects'.\n\n"
                                               "Do you want to move these objects?"
                                             : "The selected objects will be deleted permanently.\n\n"
                                               "Do you want to delete these objects?"}));
    const QStringList aRest = {"Filingsystems", "  DFS",       "Tools",   "  PLAIN",  "  U",
                               "    Z",         "Discs/tapes", "  GAMES", "    ELITE"};
    QCOMPARE(w.TreeLines(),
             lMove ? QStringList({"Deleted objects", "  GAMES.CHESS", "  T.X", "  T.Y"}) + aRest : kFixed + aRest);
    QCOMPARE(w.CatalogueLines().filter(QRegularExpression("^0 ")).size(), lMove ? 3 : 0);
    // Seven entries when moved, 7 - 3 = 4 when deleted for good.
    QCOMPARE(w.Zelto().aCatalogue().size(), lMove ? std::size_t{7} : std::size_t{4});
    QCOMPARE(w.StaleState(), QString());
  }

  // OLD is already deleted when the command runs. Moving it again must not give it a second node
  // next to the newly moved A.
  void aDeletedObjectInAMultipleSelectionKeepsOneNode() {
    TCommandsWindow w({Tool("A"), TestObject(zelto::kTypeDeleted, 2, "OLD", 512)});
    w.Select({w.Node({"Deleted objects", "OLD"}), w.Node({"Tools", "A"})});
    w.Action("actnDeleteObjects")->trigger();
    QCOMPARE(w.TreeLines(), QStringList({"Deleted objects", "  A", "  OLD", "Filingsystems", "Tools", "Discs/tapes"}));
    QCOMPARE(w.CatalogueLines(), QStringList({"0 A", "0 OLD"}));
  }

  void nothingIsAskedOrDoneForTheRootAndDeletedObjectsAlone_data() {
    QTest::addColumn<QStringList>("aPath");
    QTest::newRow("root") << QStringList{};
    QTest::newRow("Deleted objects group") << QStringList{"Deleted objects"};
    QTest::newRow("deleted object") << QStringList{"Deleted objects", "OLD"};
  }
  void nothingIsAskedOrDoneForTheRootAndDeletedObjectsAlone() {
    QFETCH(QStringList, aPath);
    TCommandsWindow w({Tool("A"), TestObject(zelto::kTypeDeleted, 2, "OLD", 512)});
    // An empty path stands for the root, which has no path of names to look it up by.
    w.Select({aPath.isEmpty() ? w.Tree().RootNode() : w.Node(aPath)});
    const QStringList aBefore = w.TreeLines();
    w.Action("actnDeleteObjects")->trigger();
    QVERIFY(w.MessageTexts().empty());
    QCOMPARE(w.TreeLines(), aBefore);
    QVERIFY(!w.Zelto().lAnyBytesUnwritten());
  }

  void anObjectWhoseHeaderCannotBeRewrittenStaysWhereItIs() {
    // A cache of one sector, so that rewriting the header block reads the card.
    TCommandsWindow w({Tool("A"), Tool("B")}, 1, 4 * 1024 * 1024, true,
                      {{"RewriteObjectHeader", 1}, {"CacheSize", 512}});
    w.Select({w.Node({"Tools", "A"}), w.Node({"Tools", "B"})});
    // The counter is read after the selection, so the read that fails is the first one the command
    // itself causes: the one for A's header.
    w.pFixture->pCard->intFailReadAt = w.pFixture->pCard->intReads + 1;
    w.Action("actnDeleteObjects")->trigger();
    QCOMPARE(w.Messages().aShown.size(), std::size_t{2});  // the question and the read failure
    QCOMPARE(w.Messages().aShown[1].kind, TMsgKind::Error);
    // Only the one read fails. A keeps type 2 and its node under Tools, and the command still goes
    // on to B, which becomes type 0. One bad object must not stop the rest or leave the tree at
    // odds with the catalogue.
    QCOMPARE(w.CatalogueLines(), QStringList({"0 B", "2 A"}));
    QCOMPARE(w.TreeLines(), QStringList({"Deleted objects", "  B", "Filingsystems", "Tools", "  A", "Discs/tapes"}));
    QCOMPARE(w.StaleState(), QString());
  }

  void answeringNoDeletesNothing() {
    TCommandsWindow w(Card());
    const QStringList aBefore = w.TreeLines();
    w.SelectPath({"Tools", "PLAIN"});
    // The queued answer is used up by the question; one message in total also shows that nothing
    // is reported after a No.
    w.Messages().aAnswers = {TMsgAnswer::No};
    w.Action("actnDeleteObjects")->trigger();
    QCOMPARE(w.MessageTexts().size(), std::size_t{1});
    QCOMPARE(w.TreeLines(), aBefore);
    QVERIFY(!w.Zelto().lAnyBytesUnwritten());
  }

  void removeDeletedObjectsLeavesTheOthers() {
    TCommandsWindow w({Tool("A"), TestObject(zelto::kTypeDeleted, 2, "OLD", 512), Disc("B"),
                       TestObject(zelto::kTypeDeleted, 3, "OLDER", 1024)});
    const std::int64_t intUsed = w.Zelto().intTotalUsed();
    // The details pane is put on an object that is about to vanish, so that the check after the
    // command can tell whether the pane still shows it.
    w.SelectPath({"Deleted objects", "OLDER"});
    QCOMPARE(w.DetailsName(), QString("OLDER"));
    w.Action("actnRemoveDeletedObjects")->trigger();
    QVERIFY(w.MessageTexts().empty());  // no question
    QCOMPARE(w.CatalogueLines(), QStringList({"2 A", "3 B"}));
    QCOMPARE(w.TreeLines(), QStringList({"Deleted objects", "Filingsystems", "Tools", "  A", "Discs/tapes", "  B"}));
    // The data of both objects and a header block for each: 512 + 1024 + 2 * 512 = 2560 bytes.
    QCOMPARE(w.Zelto().intTotalUsed(), intUsed - 512 - 1024 - 2 * 512);
    QVERIFY(!w.Action("actnRemoveDeletedObjects")->isEnabled());
    QVERIFY(w.DetailsName() != QString("OLDER"));
    QCOMPARE(w.StaleState(), QString());
  }

  void removeDeletedObjectsOnDeletedObjectsOnlyEmptiesTheCatalogue() {
    TCommandsWindow w({TestObject(zelto::kTypeDeleted, 2, "OLD", 512), TestObject(zelto::kTypeDeleted, 3, "X", 512)});
    // Backup is available as long as the catalogue has entries, even if all of them are deleted
    // objects. It must go off once the last one is removed.
    QVERIFY(w.Action("actnBackupZelto")->isEnabled());
    w.SelectPath({"Deleted objects"});
    w.OpenMenu();
    w.Action("mnuPopupRemoveDeletedObjects")->trigger();  // the object menu's item runs the command
    QVERIFY(w.Zelto().aCatalogue().empty());
    QCOMPARE(w.TreeLines(), QStringList({"Deleted objects", "Filingsystems", "Tools", "Discs/tapes"}));
    QVERIFY(!w.Action("actnBackupZelto")->isEnabled());
    QVERIFY(!w.Action("mnuPopupRemoveDeletedObjects")->isEnabled());
    QCOMPARE(w.StaleState(), QString());
  }

  void formatAnsweredYesEmptiesTheCardAtOnce() {
    TCommandsWindow w(Card());
    // The current node is one that the format takes away, so the tree has to find another.
    w.SelectPath({"Tools", "PLAIN"});
    w.Action("actnFormatMMC")->trigger();
    QCOMPARE(w.Messages().aShown.size(), std::size_t{2});
    QCOMPARE(w.Messages().aShown[0].kind, TMsgKind::Confirmation);
    QCOMPARE(w.Messages().aShown[0].buttons, TMsgButtons::YesNo);
    QCOMPARE(w.Messages().aShown[0].strText, std::string("You are about to format the MMC-card.\n"
                                                         "This will destroy ALL contents on the card.\n\n"
                                                         "Do you really want to format the MMC-card?"));
    QCOMPARE(w.Messages().aShown[1].kind, TMsgKind::Information);
    QCOMPARE(w.Messages().aShown[1].strText,
             std::string("The MMC-card is formatted and an empty catalogue has been written."));
    QVERIFY(w.Zelto().aCatalogue().empty());
    QCOMPARE(w.TreeLines(), QStringList({"Deleted objects", "Filingsystems", "Tools", "Discs/tapes"}));
    // Written to the card itself: a header that counts no entries.
    const std::vector<std::uint8_t>& aDurable = w.pFixture->pCard->aDurable;
    // The length is given because the signature in the card's bytes is not a terminated string.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(aDurable.data()), 8), QByteArray("ZeltoCat"));
    // The four count bytes are combined with OR, which gives 0 only if each is 0, so the check
    // does not depend on their byte order.
    QCOMPARE(aDurable[16] | aDurable[17] | aDurable[18] | aDurable[19], 0);
    QVERIFY(!w.Action("actnBackupZelto")->isEnabled());
    // PLAIN went with the format: the nearest node left, its group, is current.
    QCOMPARE(w.Tree().CurrentNode(), w.Node({"Tools"}));
    QCOMPARE(w.StaleState(), QString());
  }

  void formatAnsweredNoChangesNothing() {
    TCommandsWindow w(Card());
    // A copy, not a reference: the comparison below needs the bytes as they were before the
    // command.
    const std::vector<std::uint8_t> aBefore = w.pFixture->pCard->aVisible;
    const QStringList aTree = w.TreeLines();
    w.Messages().aAnswers = {TMsgAnswer::No};
    w.Action("mnuPopupFormatMMC")->trigger();
    QCOMPARE(w.MessageTexts().size(), std::size_t{1});
    QVERIFY(w.pFixture->pCard->aVisible == aBefore);
    QCOMPARE(w.TreeLines(), aTree);
    QCOMPARE(w.Zelto().aCatalogue().size(), std::size_t{7});
  }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after it; without that the program does not link.
QTEST_MAIN(TDeleteCommandsTest)
#include "DeleteCommandsTest.moc"
