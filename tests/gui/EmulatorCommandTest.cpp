// Opening an object in the emulator: a small script stands in for the emulator and
// records its arguments, its working folder and the image it was given.

#include <unistd.h>

#include <QTemporaryDir>

#include "commands/CommandsTestSupport.h"
#include "core/emulator/EmulatorImage.h"
#include "core/formats/DSDImage.h"
#include "core/formats/UEF.h"

namespace {

// Drives the command that opens an object in the emulator from the popup menu to a started program
// and back through files. Each test builds a window over its own test card and sets the emulator
// path, and where needed the options, in the settings; Run then triggers the menu item and reads
// what the script left beside itself. initTestCase must come first, since it writes the script and
// points TMPDIR at a private folder. That folder is shared by the tests, so results of an earlier
// run stay there until a later one removes or overwrites them.
const char kScript[] =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "{ pwd -P; for a in \"$@\"; do echo \"[$a]\"; if [ -f \"$a\" ]; then cp \"$a\" \"$here/image\"; fi; done; }"
    " > \"$here/run.tmp\"\n"
    "mv \"$here/run.tmp\" \"$here/run.txt\"\n";

// Compared whole with the first message of the failed read, so the line break belongs to the
// expected text.
const char kReadError[] = "Error - Could not read from device 'memcard'\nInput/output error";

// Two DFS sides one after the other, as the card holds a two-sided disc.
std::vector<std::uint8_t> TwoSides() {
  // The sides get different names and ends, so swapping them or writing one twice shows up when
  // the image is taken apart again.
  std::vector<std::uint8_t> a = DFSSideEndingAt("SIDE0", 300);
  const std::vector<std::uint8_t> aSide1 = DFSSideEndingAt("SIDE1", 500);
  a.insert(a.end(), aSide1.begin(), aSide1.end());
  return a;
}

// The data comes by value and is moved on, so a caller's temporary ends up in the object without
// another copy.
TRTestObject WithData(std::uint8_t intSub, const std::string& strName, std::vector<std::uint8_t> aData) {
  return TRTestObject{zelto::kTypeImage, intSub, strName, std::move(aData)};
}

}  // namespace

class TEmulatorCommandTest : public QObject {
  Q_OBJECT

  QTemporaryDir FTemp;
  QString FstrEmulator;  // the script, in a folder whose name has a space
  // Worked out in initTestCase; it has to match the folder the command itself makes below TMPDIR.
  QString FstrImageFolder;

  // The script finds its folder from its own path, so the record lies beside the emulator,
  // whatever the working folder is.
  QString Record() const { return QFileInfo(FstrEmulator).absolutePath() + QStringLiteral("/run.txt"); }

  // Runs the command on the object with these options; the lines the script wrote.
  QStringList Run(TCommandsWindow& w, const QString& strName, const QString& strOptions) {
    // A record left by the previous run would end the wait below at once and hand back old lines.
    QFile::remove(Record());
    // The settings go in before the menu opens, because the item's enabled state depends on the
    // emulator path.
    w.Main().objSettings().strPropertyEmulatorPath = FstrEmulator.toStdString();
    w.Main().objSettings().strPropertyEmulatorCLO = strOptions.toStdString();
    w.SelectPath({"Discs/tapes", strName});
    w.OpenMenu();
    QAction* pItem = w.Action("mnuPopupOpenInEmulator");
    // This list and the one for a run that never came match no expected result, so the caller's
    // comparison fails and prints the reason.
    if (!pItem->isVisible() || !pItem->isEnabled()) return {QStringLiteral("not offered")};
    pItem->trigger();
    // Waiting for the file to exist is enough: the script writes run.tmp and renames it when done,
    // so run.txt is complete from the moment it appears.
    if (!QTest::qWaitFor([this] { return QFile::exists(Record()); }, 20000)) return {QStringLiteral("no run")};
    // The first line is the working folder, then one per argument. The brackets keep an empty
    // argument visible as [], while the empty part after the last newline is dropped.
    return QString::fromUtf8(FileBytes(Record())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

 private slots:
  void initTestCase() {
    QVERIFY(FTemp.isValid());
    QDir(FTemp.path()).mkpath(QStringLiteral("emu dir"));
    QDir(FTemp.path()).mkpath(QStringLiteral("tmp dir"));
    FstrEmulator = FTemp.path() + QStringLiteral("/emu dir/fake emu");
    QFile script(FstrEmulator);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(kScript);
    // Closing flushes the text and gives up the write handle; Linux refuses to execute a file that
    // is still open for writing.
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The image goes below the temporary folder, which the test chooses.
    qputenv("TMPDIR", QFile::encodeName(FTemp.path() + QStringLiteral("/tmp dir")));
    // The folder name ends in the effective user id, for example ZeltoExplorer-1000 for user 1000.
    FstrImageFolder = FTemp.path() + QStringLiteral("/tmp dir/ZeltoExplorer-") + QString::number(::geteuid());
  }

  // IMG in the expected arguments stands for the image path, which is known only at run time. That
  // path has a space in "tmp dir", so replacing the marker before splitting would break it into
  // two arguments. The rows also mix $IMG$, $img$ and $Img$, as the marker's case does not matter.
  void argumentsAreSplitFirstThenTheMarkerReplaced_data() {
    QTest::addColumn<QString>("strOptions");
    QTest::addColumn<QStringList>("aArguments");
    QTest::newRow("options around the marker") << "-disc $IMG$ -boot" << QStringList{"-disc", "IMG", "-boot"};
    // Empty options still pass the image, while options without a marker, as in the last row, are
    // passed on unchanged and without it.
    QTest::newRow("no options") << "" << QStringList{"IMG"};
    QTest::newRow("quoted argument") << "\"a b\" $img$" << QStringList{"a b", "IMG"};
    QTest::newRow("marker twice, inside an argument") << "$img$ --x=$Img$" << QStringList{"IMG", "--x=IMG"};
    QTest::newRow("no marker") << "-boot" << QStringList{"-boot"};
  }
  void argumentsAreSplitFirstThenTheMarkerReplaced() {
    QFETCH(QString, strOptions);
    QFETCH(QStringList, aArguments);
    TCommandsWindow w({WithData(zelto::kImageDFS, "ONE", DFSSideEndingAt("ONE", 40))});
    const QString strImage = FstrImageFolder + QStringLiteral("/ZeltoEmulatorImage.ssd");
    // The script prints its folder with pwd -P, which resolves symbolic links, so the expected
    // path must be canonical too.
    QStringList aExpected{QDir(FTemp.path()).canonicalPath() + QStringLiteral("/emu dir")};
    for (const QString& str : aArguments)
      aExpected.append(QLatin1Char('[') + QString(str).replace("IMG", strImage) + ']');
    QCOMPARE(Run(w, "ONE", strOptions), aExpected);
    QCOMPARE(w.MessageTexts(), std::vector<std::string>{});
    // Read from the image folder and not from the script's copy, since the row without a marker
    // gives the script no file to copy.
    QCOMPARE(FileBytes(strImage), Bytes(DFSSideEndingAt("ONE", 40)));
  }

  void eachKindGetsTheImageEmulatorsLoad_data() {
    QTest::addColumn<int>("intSub");
    QTest::addColumn<QString>("strExtension");
    QTest::addColumn<QByteArray>("aObject");
    QTest::newRow("DFS side") << 1 << ".ssd" << Bytes(DFSSideEndingAt("ONE", 40));
    QTest::newRow("two DFS sides") << 1 << ".dsd" << Bytes(TwoSides());
    // The ADFS rows share one kind and hold only a repeated letter, so the extension has to follow
    // from the size: 160, 320 or 640 KB.
    QTest::newRow("ADFS S") << 2 << ".adf" << QByteArray(160 * 1024, 'S');
    QTest::newRow("ADFS M") << 2 << ".adm" << QByteArray(320 * 1024, 'M');
    QTest::newRow("ADFS L") << 2 << ".adl" << QByteArray(640 * 1024, 'L');
    QTest::newRow("tape") << 3 << ".uef"
                          << Bytes(
                                 zelto::BuildTapeBlocks({{"LOADER", 0x1900, 0x8023, std::vector<std::uint8_t>(600, 1)},
                                                         {"GAME", 0xE00, 0xE00, std::vector<std::uint8_t>(10, 2)}}));
  }
  void eachKindGetsTheImageEmulatorsLoad() {
    QFETCH(int, intSub);
    QFETCH(QString, strExtension);
    QFETCH(QByteArray, aObject);
    std::vector<std::uint8_t> aData(aObject.begin(), aObject.end());
    // Rounds up to a multiple of 512: 600 bytes would become (600 + 511) / 512 = 2 sectors, or
    // 1024 bytes, and an exact multiple stays as it is.
    aData.resize((aData.size() + 511) / 512 * 512);  // whole sectors, as the card keeps them
    TCommandsWindow w({WithData(static_cast<std::uint8_t>(intSub), "X", aData)}, 1, 8 * 1024 * 1024);
    const QString strImage = FstrImageFolder + QStringLiteral("/ZeltoEmulatorImage") + strExtension;
    const QStringList aLines = Run(w, "X", "$img$");
    // value(1) yields an empty string when Run returned a single line such as "no run", so the
    // comparison fails instead of reading past the list.
    QCOMPARE(aLines.value(1), QLatin1Char('[') + strImage + ']');
    const QByteArray aImage = FileBytes(QFileInfo(FstrEmulator).absolutePath() + QStringLiteral("/image"));
    QCOMPARE(aImage, FileBytes(strImage));
    // Single DFS sides and ADFS images are passed on byte for byte, sector padding included; the
    // other two kinds are converted and checked by converting them back.
    if (intSub == 2 || strExtension == ".ssd") QCOMPARE(aImage, Bytes(aData));
    if (strExtension == ".dsd") {
      const std::vector<std::uint8_t> aBack = zelto::DeinterleaveDSD({aImage.begin(), aImage.end()}, true);
      QCOMPARE(Bytes(aBack).left(aObject.size()), aObject);
    }
    if (intSub == 3) {
      TUEF rTape;
      QVERIFY(rTape.FetchUEF(reinterpret_cast<const std::uint8_t*>(aImage.data()), aImage.size()));
      // Compared with the object before rounding: the padding of the last sector must not reach
      // the tape image.
      QCOMPARE(Bytes(rTape.aUseableData()), aObject);
      QCOMPARE(rTape.aCatalogue().size(), std::size_t{2});
      // 600 bytes take more than one tape block of 256, so this length also shows that the blocks
      // were joined into one file.
      QCOMPARE(rTape.aCatalogue()[0].intFilelength, 600u);
    }
  }

  // Run is not used here: with no script to write a record it would wait out its 20 seconds.
  void aMissingEmulatorIsReportedWithItsPath() {
    TCommandsWindow w({WithData(zelto::kImageDFS, "ONE", DFSSideEndingAt("ONE", 40))});
    const QString strMissing = FTemp.path() + QStringLiteral("/emu dir/none");
    w.Main().objSettings().strPropertyEmulatorPath = strMissing.toStdString();
    w.SelectPath({"Discs/tapes", "ONE"});
    w.Action("mnuPopupOpenInEmulator")->trigger();
    QCOMPARE(w.MessageTexts(),
             std::vector<std::string>{"Could not open the emulator - File '" + strMissing.toStdString() +
                                      "' not found.\n\nPlease check the Emulator-entry in the settings."});
  }

  void aFailedReadStartsNothing() {
    TCommandsWindow w({WithData(zelto::kImageADFS, "BIG", std::vector<std::uint8_t>(640 * 1024, 7))}, 1,
                      8 * 1024 * 1024);
    // The ADFS L row of the earlier test writes an image of this very name, and a leftover would
    // spoil the last check.
    QFile::remove(FstrImageFolder + QStringLiteral("/ZeltoEmulatorImage.adl"));
    // A missing emulator: an attempt to start it would show its own message.
    w.Main().objSettings().strPropertyEmulatorPath = (FTemp.path() + QStringLiteral("/emu dir/none")).toStdString();
    w.SelectPath({"Discs/tapes", "BIG"});
    // Set after the object is selected, so that the failure hits the command's own first card
    // access and not the reads for showing the object.
    w.pFixture->pCard->intFailAnyAt = w.pFixture->pCard->intOps + 1;
    w.Action("mnuPopupOpenInEmulator")->trigger();
    QCOMPARE(w.MessageTexts(), (std::vector<std::string>{kReadError, "Could not read from Zelto."}));
    QVERIFY(!QFile::exists(FstrImageFolder + QStringLiteral("/ZeltoEmulatorImage.adl")));
  }

  // Without a path the item stays visible but is greyed. A path to a file that need not exist,
  // such as /x, is enough to enable it; a missing file is reported only on opening. The menu is
  // opened again after each change, before the state is read.
  void theItemIsAvailableOnlyWithAnEmulatorPath() {
    TCommandsWindow w({WithData(zelto::kImageDFS, "ONE", DFSSideEndingAt("ONE", 40))});
    QAction* pItem = w.Action("mnuPopupOpenInEmulator");
    QCOMPARE(pItem->text(), QStringLiteral("Open in &Emulator"));
    w.SelectPath({"Discs/tapes", "ONE"});
    w.Main().objSettings().strPropertyEmulatorPath.clear();
    w.OpenMenu();
    QVERIFY(pItem->isVisible() && !pItem->isEnabled());
    w.Main().objSettings().strPropertyEmulatorPath = "/x";
    w.OpenMenu();
    QVERIFY(pItem->isVisible() && pItem->isEnabled());
  }
};

// The generated .moc is included below because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(TEmulatorCommandTest)
#include "EmulatorCommandTest.moc"
