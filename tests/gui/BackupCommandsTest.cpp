// Backup of the whole card from the Tools menu: the dialog, the index file and the
// image files it writes, its progress, and how a cancelled backup is reported.

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include "commands/CommandsTestSupport.h"
#include "core/commands/BackupIndex.h"

namespace {

const QDateTime kNow(QDate(2017, 11, 10), QTime(14, 5, 9));

// The expected object line, written out here rather than taken from the program.
QByteArray IndexLine(const TRZelto_CatalogueEntry& r, int intImage) {
  return QString::asprintf("%2d %2d %08X %08X IMG%05X.bin %s\r\n", r.intObjectMaintype, r.intObjectSubtype,
                           r.intSizeInBytes, r.intMMCAddress, intImage, zelto::EntryName(r).c_str())
      .toLatin1();
}

}  // namespace

class TBackupCommandsTest : public QObject {
  Q_OBJECT

 private:
  // A added first lies highest on the card, B last lies lowest; OLD lies between.
  static std::vector<TRTestObject> Objects() {
    return {TestObject(zelto::kTypeImage, zelto::kImageDFS, "GAMES.ELITE", 4096),
            TestObject(zelto::kTypeDeleted, 2, "OLD", 1024), TestObject(zelto::kTypeTool, 0, "B", 1536),
            TestObject(zelto::kTypeFilingSystem, 2, "DFS", 512)};
  }

 private slots:
  void aBackupWritesTheIndexAndEveryObjectsBytes() {
    const std::vector<TRTestObject> aObjects = Objects();
    TCommandsWindow w(aObjects);
    w.Commands().SetClock([] { return kNow; });
    QTemporaryDir dir;
    const QString strIndex = dir.filePath("x.txt");
    w.rDialogs.aAnswers = {strIndex};
    w.Progress().aValues.clear();
    w.Progress().aExtra.clear();
    w.Action("actnBackupZelto")->trigger();

    QCOMPARE(w.rDialogs.aAsked.size(), std::size_t{1});
    const TRFileDialogSetup& rAsked = w.rDialogs.aAsked[0];
    QCOMPARE(rAsked.strTitle, QString("Backup Zelto as..."));
    QCOMPARE(rAsked.strFilter, QString("ZeltoExplorer Backupfiles (*.txt)|*.txt|All files (*.*)|*.*"));
    QCOMPARE(rAsked.intFilterIndex, 1);
    QCOMPARE(rAsked.strFileName, QString("20171110.txt"));
    QCOMPARE(rAsked.strDefaultExt, QString("txt"));  // the image folder needs a name of its own

    // By address: DFS (added last) lowest, then B, OLD (no line), GAMES.ELITE highest.
    const PRZelto_CatalogueEntry pDFS = w.Entry("DFS"), pB = w.Entry("B"), pElite = w.Entry("GAMES.ELITE");
    QVERIFY(pDFS->intMMCAddress < pB->intMMCAddress && pB->intMMCAddress < w.Entry("OLD")->intMMCAddress &&
            w.Entry("OLD")->intMMCAddress < pElite->intMMCAddress);
    const std::string strId = zelto::ParseBackupIndex(FileBytes(strIndex).toStdString()).strId;
    QCOMPARE(strId.size(), std::size_t{16});
    const QByteArray strExpected =
        "ZeltoExplorer Backup (" + QLocale().toString(kNow, QLocale::ShortFormat).toLatin1() + ")\r\n" +
        QByteArray::fromStdString(zelto::BackupIdLine(strId, 3)) + "\r\n" + IndexLine(*pDFS, 0) + IndexLine(*pB, 1) +
        IndexLine(*pElite, 2) + QByteArray::fromStdString(zelto::BackupEndLine(strId)) + "\r\n";
    QCOMPARE(FileBytes(strIndex), strExpected);
    QVERIFY(strExpected.contains(" 3  1 00001000 "));  // the fixed columns of a DFS image
    const QDir images(dir.filePath("x"));
    QCOMPARE(images.entryList(QDir::Files),
             QStringList({"IMG00000.bin", "IMG00001.bin", "IMG00002.bin", zelto::kBackupIdFileName}));
    QCOMPARE(FileBytes(images.filePath("IMG00000.bin")), Bytes(aObjects[3].aData));
    QCOMPARE(FileBytes(images.filePath("IMG00001.bin")), Bytes(aObjects[2].aData));
    QCOMPARE(FileBytes(images.filePath("IMG00002.bin")), Bytes(aObjects[0].aData));

    QCOMPARE(w.Progress().aStarts.back(), std::string("Backing up Zelto (4 objects)..."));
    // The deleted object counts in the progress, without an image.
    QCOMPARE(w.Progress().aValues, std::vector<float>({25.0f, 50.0f, 75.0f, 100.0f}));
    QCOMPARE(w.Progress().aExtra, std::vector<std::string>({"Object 1 (DFS) ", "Object 2 (B) ", "Object 3 (OLD) ",
                                                            "Object 4 (GAMES.ELITE) "}));
    QCOMPARE(w.MessageTexts(), std::vector<std::string>({"Zelto successfully backed up."}));
    QCOMPARE(w.Messages().aShown[0].kind, TMsgKind::Information);
    QVERIFY(!w.Zelto().lAnyBytesUnwritten());  // a backup only reads
    QCOMPARE(w.StaleState(), QString());
  }

  void aCancelledBackupIsReportedAsCancelled() {
    const std::vector<TRTestObject> aObjects = Objects();
    TCommandsWindow w(aObjects);
    TFakeProgress rCancelling(1);  // clicked during the first step, seen by the second
    w.Main().SetProgress(&rCancelling);
    QTemporaryDir dir;
    w.rDialogs.aAnswers = {dir.filePath("x.txt")};
    w.Action("actnBackupZelto")->trigger();
    w.Main().SetProgress(&w.Progress());

    // The entry whose step reported Cancel is still written; nothing after it.
    QCOMPARE(rCancelling.aValues.size(), std::size_t{2});
    QCOMPARE(QDir(dir.filePath("x")).entryList(QDir::Files),
             QStringList({"IMG00000.bin", "IMG00001.bin", zelto::kBackupIdFileName}));
    QCOMPARE(FileBytes(dir.filePath("x/IMG00001.bin")), Bytes(aObjects[2].aData));
    QCOMPARE(FileBytes(dir.filePath("x.txt")).count("\r\n"), 6);  // the index is complete, ID and end lines too
    QCOMPARE(w.MessageTexts(),
             std::vector<std::string>({"Zelto backup cancelled: the images of 2 of 3 objects were written."}));
    QCOMPARE(w.Messages().aShown[0].kind, TMsgKind::Information);
  }

  void aCancelledDialogWritesNothing() {
    TCommandsWindow w(Objects());
    const std::size_t intStarts = w.Progress().aStarts.size();
    w.Action("actnBackupZelto")->trigger();
    QCOMPARE(w.rDialogs.aAsked.size(), std::size_t{1});
    QVERIFY(w.MessageTexts().empty());
    QCOMPARE(w.Progress().aStarts.size(), intStarts);
  }

  void anIndexFileThatCannotBeCreatedEndsWithoutSuccess() {
    TCommandsWindow w(Objects());
    QTemporaryDir dir;
    const QString strIndex = QDir::toNativeSeparators(dir.filePath("missing/x.txt"));
    w.rDialogs.aAnswers = {strIndex};
    w.Action("actnBackupZelto")->trigger();
    QCOMPARE(w.MessageTexts(), std::vector<std::string>({"Could not create file '" + strIndex.toStdString() + "'."}));
    QCOMPARE(w.Messages().aShown[0].kind, TMsgKind::Error);
  }
};

QTEST_MAIN(TBackupCommandsTest)
#include "BackupCommandsTest.moc"
