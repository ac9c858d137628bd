// Files dragged out of a disc's file table arrive with their .inf files; PC files
// dropped on it go into the disc, asking before a same-named file is replaced, and
// nothing of either happens while an operation runs.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>

#include "commands/CommandsTestSupport.h"
#include "core/formats/DFSSideImage.h"
#include "core/formats/TapeFiles.h"

namespace {

// Plays both directions of drag and drop without a real pointer. For files going out, a test asks
// the table's model for its drag data and reads the files behind the URLs; for files coming in,
// DropOn sends the table the events a file manager would cause. Results are checked in the table,
// in the messages and in the bytes on the card, so a change that only reaches the screen is
// noticed. Each test has its own window and card and shares only the constants and helpers here.
const std::vector<std::uint8_t> kFile(300, 0x41);
// 10 PRINT "HI"
const std::vector<std::uint8_t> kProgram = {0x0D, 0x00, 0x0A, 0x0A, 0xF1, ' ', '"', 'H', 'I', '"', 0x0D, 0xFF};

// The two files differ in directory, lock and load address, so the drag test sees both forms of
// file name and of .inf line. B.PROG is the locked one.
TRTestObject Disc() {
  return {zelto::kTypeImage, zelto::kImageDFS, "GAMES",
          zelto::BuildDFSSide("GAMES", {{'$', "FILE", 0x1900, 0x8023, kFile, false},
                                        {'B', "PROG", 0xFF1900, 0x8023, kProgram, true}})};
}

// Four upper-case digits with leading zeros, as in the .inf line: a checksum of 0x2F gives 002F.
QString Crc(const std::vector<std::uint8_t>& a) {
  return QString::asprintf("%04X", static_cast<unsigned>(zelto::AcornCRC(a)));
}

// Goes by the rows as shown, so the result also tells the sort order. Each cell of the column must
// hold an item, since its text is read directly.
QStringList Column(const QTableWidget& r, int intColumn) {
  QStringList a;
  for (int i = 0; i < r.rowCount(); ++i) a.append(r.item(i, intColumn)->text());
  return a;
}

// Drags the files over the table and drops them, as a file manager does; whether the
// table took the drag.
bool DropOn(QTableWidget& rTable, const QStringList& aPaths) {
  QMimeData rMime;
  QList<QUrl> aUrls;
  for (const QString& str : aPaths) aUrls.append(QUrl::fromLocalFile(str));
  rMime.setUrls(aUrls);
  // In a Qt scroll area such as a table the viewport receives the drag events, so they are sent
  // there and not to the table itself.
  QWidget* pViewport = rTable.viewport();
  const QPoint pt = pViewport->rect().center();
  QDragEnterEvent enter(pt, Qt::CopyAction | Qt::MoveAction, &rMime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pViewport, &enter);
  // Qt delivers no drop to a widget that refused the drag, so the function stops here too.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(pt), Qt::CopyAction | Qt::MoveAction, &rMime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pViewport, &drop);
  // The files go in once the file manager's drop has ended.
  QCoreApplication::processEvents();
  // Copy and move are both offered, but only copy is right: after a move the source may delete the
  // user's files.
  return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

}  // namespace

class TFileDragDropTest : public QObject {
  Q_OBJECT

 private slots:
  void draggedFilesArriveWithTheirInfFiles() {
    TCommandsWindow w({Disc()});
    w.SelectPath({"Discs/tapes", "GAMES"});
    auto* pTable = Control<QTableWidget>(w.Main(), "strnggrdObjectFiles");
    QCOMPARE(Column(*pTable, 0), (QStringList{"$.FILE", "B.PROG"}));
    pTable->selectAll();
    // Selecting all gives an index for every cell, several to a row, yet each file must be
    // exported only once.
    const QModelIndexList aIndexes = pTable->selectionModel()->selectedIndexes();
    // The table's own drag data, as its drag asks for it.
    const std::unique_ptr<QMimeData> pMime(pTable->model()->mimeData(aIndexes));
    QVERIFY(pMime);
    const QList<QUrl> aUrls = pMime->urls();
    // Two files, each followed by its .inf file.
    QCOMPARE(aUrls.size(), 4);
    QStringList aNames;
    for (const QUrl& r : aUrls) aNames.append(QFileInfo(r.toLocalFile()).fileName());
    // The PC name drops the default directory $ but keeps others such as B; the full name is
    // always in the first field of these .inf files.
    QCOMPARE(aNames, (QStringList{"FILE", "FILE.inf", "B.PROG", "B.PROG.inf"}));
    QCOMPARE(FileBytes(aUrls[0].toLocalFile()), Bytes(kFile));
    // Load, exec and length take six hex digits, so 300 bytes read 00012C. The L before the
    // checksum is there only for the locked file, as the B.PROG line shows.
    QCOMPARE(FileBytes(aUrls[1].toLocalFile()), QByteArray("$.FILE 001900 008023 00012C CRC=") + Crc(kFile).toLatin1() + "\n");
    QCOMPARE(FileBytes(aUrls[2].toLocalFile()), Bytes(kProgram));
    QCOMPARE(FileBytes(aUrls[3].toLocalFile()),
             QByteArray("B.PROG FF1900 008023 00000C L CRC=") + Crc(kProgram).toLatin1() + "\n");
    QVERIFY(w.MessageTexts().empty());

    // No drag while an operation runs: nothing is read.
    w.Main().Context().Progress().Start("Squashing...", true, true);
    // The same indexes gave four URLs a moment ago, so the null result can only come from the
    // running operation.
    QVERIFY(!pTable->model()->mimeData(aIndexes));
    w.Main().Context().Progress().Finish();
  }

  // Runs the same drop twice, answering No and then Yes. The .inf files are read for name,
  // addresses and lock and do not become files on the disc themselves.
  void droppedFilesGoIntoTheDiscAfterAQuestionForTheSameName() {
    TCommandsWindow w({Disc()});
    w.SelectPath({"Discs/tapes", "GAMES"});
    auto* pTable = Control<QTableWidget>(w.Main(), "strnggrdObjectFiles");
    QTemporaryDir rPC;
    const QByteArray aNew(700, 'n');
    const QByteArray aFile(20, 'f');
    WriteFileBytes(rPC.filePath("new.bin"), aNew);
    // The name in the .inf wins over the PC name, so new.bin arrives as $.NEW. The line has no
    // length or checksum and is still taken.
    WriteFileBytes(rPC.filePath("new.bin.inf"), "$.NEW 2000 3000 L\n");
    WriteFileBytes(rPC.filePath("FILE"), aFile);
    WriteFileBytes(rPC.filePath("FILE.inf"), "$.FILE 0E00 0E23\n");

    // A refused replacement changes nothing.
    w.Messages().aAnswers = {TMsgAnswer::No};
    const QStringList aDropped = {rPC.filePath("new.bin"), rPC.filePath("new.bin.inf"), rPC.filePath("FILE"),
                                  rPC.filePath("FILE.inf")};
    const QByteArray aBefore = w.CardBytes(*w.Entry("GAMES"));
    // True even though the answer is No: the table accepts the drop first, and the question
    // decides only what is written.
    QVERIFY(DropOn(*pTable, aDropped));
    QCOMPARE(w.MessageTexts(), (std::vector<std::string>{"The file '$.FILE' exists already on side 0 of 'GAMES'.\n\n"
                                                         "Do you want to replace it?"}));
    // One refusal stops the whole drop: $.NEW clashes with nothing and is not added either.
    QCOMPARE(w.CardBytes(*w.Entry("GAMES")), aBefore);
    QCOMPARE(Column(*pTable, 0), (QStringList{"$.FILE", "B.PROG"}));

    // Emptied so that the count below covers the second drop alone.
    w.Messages().aShown.clear();
    w.Messages().aAnswers = {TMsgAnswer::Yes};
    QVERIFY(DropOn(*pTable, aDropped));
    QCOMPARE(w.MessageTexts().size(), 1u);
    QCOMPARE(Column(*pTable, 0), (QStringList{"$.FILE", "$.NEW", "B.PROG"}));
    // $.FILE takes its lock from the new .inf, which has none, $.NEW is locked by its L, and
    // B.PROG keeps the lock it had.
    QCOMPARE(Column(*pTable, 1), (QStringList{"", "L", "L"}));

    // The card holds the disc with the files' bytes and addresses.
    const QByteArray aCard = w.CardBytes(*w.Entry("GAMES"));
    const auto rSide = TDFSSideImage::Parse(std::vector<std::uint8_t>(aCard.begin(), aCard.end()));
    QVERIFY(rSide);
    // A missing file gives an empty array, so the comparison fails cleanly instead of using -1 as
    // an index.
    const auto Read = [&](const char* strName) {
      const int k = rSide->FindFile(strName);
      return k < 0 ? QByteArray() : Bytes(rSide->ReadFile(static_cast<std::size_t>(k)));
    };
    QCOMPARE(Read("$.NEW"), aNew);
    QCOMPARE(Read("$.FILE"), aFile);
    QCOMPARE(Read("B.PROG"), Bytes(kProgram));
    const TRDFSFile& rNew = rSide->aFiles()[static_cast<std::size_t>(rSide->FindFile("$.NEW"))];
    // The addresses in the .inf are hexadecimal: 2000 means 0x2000.
    QCOMPARE(rNew.intLoad, 0x2000u);
    QCOMPARE(rNew.intExec, 0x3000u);
    QVERIFY(rNew.lLocked);
  }

  void aLargeDropShowsProgressAndCancelChangesNothing() {
    const std::vector<std::uint8_t> aFirst(100, 1);
    TCommandsWindow w({{zelto::kTypeImage, zelto::kImageTape, "TAPE", zelto::BuildTapeFile("FIRST", 0, 0, false, aFirst)}},
                      1, 8 * 1024 * 1024);
    w.SelectPath({"Discs/tapes", "TAPE"});
    auto* pTable = Control<QTableWidget>(w.Main(), "strnggrdObjectFiles");
    QTemporaryDir rPC;
    QByteArray aBig(1100 * 1024, '\0');
    // The low byte of i * 7 passes through all 256 values before it repeats, so a lost or shifted
    // byte shows up in the comparison.
    for (qsizetype i = 0; i < aBig.size(); ++i) aBig[i] = static_cast<char>(i * 7);
    WriteFileBytes(rPC.filePath("BIG"), aBig);
    const QByteArray aBefore = w.CardBytes(*w.Entry("TAPE"));
    // Counted beforehand, so that only the progress started by this drop is measured.
    const std::size_t intStarts = w.Progress().aStarts.size();
    // Arms a cancel for the first drop; the later call with 0 takes it away so that the second
    // drop can finish.
    w.Progress().CancelAt(1);
    QVERIFY(DropOn(*pTable, {rPC.filePath("BIG")}));
    QCOMPARE(w.Progress().aStarts.size(), intStarts + 1);
    QCOMPARE(w.Progress().aStarts.back(), std::string("Putting files into 'TAPE'..."));
    QCOMPARE(w.CardBytes(*w.Entry("TAPE")), aBefore);
    // A cancelled operation must be closed as well, or the second drop would be refused.
    QVERIFY(!w.Main().Context().lOperationRunning());

    w.Progress().CancelAt(0);
    QVERIFY(DropOn(*pTable, {rPC.filePath("BIG")}));
    QCOMPARE(Column(*pTable, 0), (QStringList{"BIG", "FIRST"}));  // in name order
    const QByteArray aCard = w.CardBytes(*w.Entry("TAPE"));
    const std::vector<zelto::TRTapeFile> aFiles = zelto::ReadTapeFiles(std::vector<std::uint8_t>(aCard.begin(), aCard.end()));
    QCOMPARE(aFiles.size(), std::size_t{2});
    // The tape keeps its own order, with the new file after the old one, although the table lists
    // BIG first.
    QCOMPARE(Bytes(aFiles[0].aData), Bytes(aFirst));
    QCOMPARE(Bytes(aFiles[1].aData), aBig);
    QVERIFY(w.MessageTexts().empty());
  }

  // The refusal already comes at the drag's entry, so DropOn sends no drop at all.
  void dropsAreRefusedWhileAnOperationRuns() {
    TCommandsWindow w({Disc()});
    w.SelectPath({"Discs/tapes", "GAMES"});
    auto* pTable = Control<QTableWidget>(w.Main(), "strnggrdObjectFiles");
    QTemporaryDir rPC;
    WriteFileBytes(rPC.filePath("NEW"), QByteArray(10, 'n'));
    const QByteArray aBefore = w.CardBytes(*w.Entry("GAMES"));
    w.Main().Context().Progress().Start("Squashing...", true, true);
    QVERIFY(!DropOn(*pTable, {rPC.filePath("NEW")}));
    w.Main().Context().Progress().Finish();
    // Lets queued work run once the operation has ended, so a drop that was only put off would
    // show in the checks below.
    QCoreApplication::processEvents();
    QCOMPARE(w.CardBytes(*w.Entry("GAMES")), aBefore);
    QCOMPARE(Column(*pTable, 0), (QStringList{"$.FILE", "B.PROG"}));
    QVERIFY(w.MessageTexts().empty());
  }
};

QTEST_MAIN(TFileDragDropTest)
#include "FileDragDropTest.moc"
