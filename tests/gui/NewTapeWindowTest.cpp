// "New tape from files..." in the object menu: the chosen PC files become a new tape
// object, named and addressed by their .inf files, shown selected in the tree.

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "commands/CommandsTestSupport.h"
#include "core/formats/TapeFiles.h"

namespace {

// Answers the dialog for several files with the paths given.
class TManyFilesDialogs final : public TFileDialogs {
 public:
  QString SaveFileName(const TRFileDialogSetup&) override { return {}; }
  QStringList OpenFileNames(const TRFileDialogSetup& rSetup) override {
    strTitle = rSetup.strTitle;
    return aPaths;
  }
  QStringList aPaths;
  QString strTitle;
};

// Fills the name into the new tape's dialog once it shows, and presses OK.
void AnswerNameDialog(TfrmMain& rMain, const QString& strName) {
  QTimer::singleShot(0, &rMain, [&rMain, strName] {
    auto* pDialog = rMain.findChild<QDialog*>(QStringLiteral("frmNewTape"));
    QVERIFY(pDialog);
    pDialog->findChild<QLineEdit*>(QStringLiteral("edtNewTapeName"))->setText(strName);
    pDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
}

}  // namespace

class TNewTapeWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void chosenFilesBecomeANewTape() {
    TCommandsWindow w({});
    TManyFilesDialogs rDialogs;
    w.Commands().SetFileDialogs(&rDialogs);
    QTemporaryDir rPC;
    const QByteArray aGame(600, 'g');
    WriteFileBytes(rPC.filePath("game.bin"), aGame);
    WriteFileBytes(rPC.filePath("game.bin.inf"), "$.ELITE 1900 8023\n");
    WriteFileBytes(rPC.filePath("notes"), QByteArray(5, 'n'));
    rDialogs.aPaths = {rPC.filePath("game.bin"), rPC.filePath("game.bin.inf"), rPC.filePath("notes")};

    AnswerNameDialog(w.Main(), QStringLiteral("TAPES.NEW"));
    w.Action("actnNewTape")->trigger();
    QCOMPARE(rDialogs.strTitle, QStringLiteral("New tape from files"));
    QVERIFY(w.MessageTexts().empty());
    const PRZelto_CatalogueEntry pEntry = w.Entry("TAPES.NEW");
    QVERIFY(pEntry);
    QCOMPARE(pEntry->intObjectSubtype, zelto::kImageTape);
    QCOMPARE(w.Tree().CurrentNode()->text(0), QStringLiteral("NEW"));
    const QByteArray aCard = w.CardBytes(*pEntry);
    const std::vector<std::uint8_t> aTape(aCard.begin(), aCard.end());
    std::vector<std::uint8_t> aWanted = zelto::BuildTapeFile("ELITE", 0x1900, 0x8023, false, std::vector<std::uint8_t>(600, 'g'));
    const std::vector<std::uint8_t> aNotes = zelto::BuildTapeFile("notes", 0, 0, false, std::vector<std::uint8_t>(5, 'n'));
    aWanted.insert(aWanted.end(), aNotes.begin(), aNotes.end());
    // The card keeps objects in whole sectors: zero bytes behind the last block.
    aWanted.resize((aWanted.size() + 511) / 512 * 512, 0);
    QCOMPARE(aTape, aWanted);

    // A name taken already is refused, and nothing is added.
    const std::size_t intObjects = w.Zelto().aCatalogue().size();
    AnswerNameDialog(w.Main(), QStringLiteral("tapes.new"));
    w.Action("actnNewTape")->trigger();
    QCOMPARE(w.MessageTexts(), (std::vector<std::string>{"An object named 'tapes.new' exists already."}));
    QCOMPARE(w.Zelto().aCatalogue().size(), intObjects);
  }
};

QTEST_MAIN(TNewTapeWindowTest)
#include "NewTapeWindowTest.moc"
