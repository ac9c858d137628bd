// Every question whose Yes destroys or replaces something, as the real message box
// shows it: Enter presses the careful answer, and nothing is destroyed.

#include <QAbstractButton>
#include <QPushButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "commands/CommandsTestSupport.h"
#include "core/add/FileAnalysis.h"
#include "core/add/ImportObjects.h"
#include "core/check/CardRecover.h"
#include "core/check/CardRepair.h"
#include "core/commands/Backup.h"
#include "gui/shell/QtUserMessages.h"

namespace {

constexpr std::size_t kCardSize = 4 * 1024 * 1024;

// Presses Enter on every message box that comes up and notes its text and default.
class TEnterOnEveryBox {
 public:
  TEnterOnEveryBox() { Poll(); }
  ~TEnterOnEveryBox() { FlStop = true; }
  QStringList aTexts;
  QList<QMessageBox::StandardButton> aDefaults;

 private:
  void Poll() {
    QTimer::singleShot(5, [this] {
      if (FlStop) return;
      QWidget* pModal = QApplication::activeModalWidget();
      if (auto* pBox = qobject_cast<QMessageBox*>(pModal)) {
        aTexts.append(pBox->text());
        aDefaults.append(pBox->standardButton(pBox->defaultButton()));
        QTest::keyClick(pBox, Qt::Key_Return);
      } else if (auto* pDialog = qobject_cast<QDialog*>(pModal)) {
        pDialog->reject();  // the add dialog after a question let the command go on
      }
      Poll();
    });
  }
  bool FlStop = false;
};

// The main window on a card of two objects, with real message boxes.
struct TQuestionWindow {
  explicit TQuestionWindow(const std::vector<std::pair<const char*, int>>& aSettings = {}, bool lFormatted = true) {
    if (lFormatted) rCard.Format({TestObject(zelto::kTypeTool, 0, "KEEP"), TestObject(zelto::kTypeImage, 1, "DISC")});
    pFixture = std::make_unique<TGuiFixture>(rCard.pCard);
    pFixture->pMessages = &rMessages;
    for (const auto& [strName, intValue] : aSettings) pFixture->rKey.SetInteger(strName, intValue);
    pFixture->Open();
    Main().findChild<TObjectCommands*>()->SetFileDialogs(&rDialogs);
  }
  TfrmMain& Main() { return pFixture->Main(); }
  QAction* Action(const char* strName) { return Main().findChild<QAction*>(QString::fromLatin1(strName)); }
  std::size_t Objects() { return Main().objZelto().aCatalogue().size(); }

  TTestCard rCard{kCardSize};
  TQtUserMessages rMessages;
  TFakeFileDialogs rDialogs;
  std::unique_ptr<TGuiFixture> pFixture;
};

// A backup of one object (another name than the card's) to restore from.
QString BackupOfOne(const QTemporaryDir& rDir) {
  TTestCard rSource(kCardSize);
  rSource.Format({TestObject(zelto::kTypeTool, 0, "OTHER")});
  TZeltoExplorerSettings rSettings;
  TFakeMessages rMessages;
  TFakeProgress rProgress;
  TZelto objZelto(rSettings, rMessages, MemoryDeviceFactory(rSource.pCard));
  objZelto.Initialize(262144, "memcard");
  const QString strIndex = rDir.filePath("backup.txt");
  BackupZelto(objZelto, strIndex.toStdString(), "today", false, rProgress, rMessages);
  return strIndex;
}

// A store of its own on the card, for the core's questions.
struct TStore {
  explicit TStore(const std::shared_ptr<TMemoryCard>& pCard) : objZelto(rSettings, rFake, MemoryDeviceFactory(pCard)) {
    objZelto.Initialize(262144, "memcard");
  }
  TZeltoExplorerSettings rSettings;
  TFakeMessages rFake;
  TZelto objZelto;
};

}  // namespace

class TCarefulQuestionsTest : public QObject {
  Q_OBJECT

 private slots:
  void enterNeverDestroysOrReplaces() {
    QTemporaryDir dir;
    const struct {
      const char* strQuestion;
      QMessageBox::StandardButton careful;
      // Runs the command up to its question and says what became of the card.
      std::function<QString()> fnAsk;
    } aCases[] = {
        {"format", QMessageBox::No,
         [] {
           TQuestionWindow w;
           w.Action("actnFormatMMC")->trigger();
           return QString::number(w.Objects());
         }},
        {"delete for good", QMessageBox::No,
         [] {
           TQuestionWindow w({{"UseDeletedObjects", 0}});
           auto& rTree = *Control<TObjectTree>(w.Main(), "treevwObjects");
           rTree.expandAll();
           rTree.setCurrentItem(w.pFixture->Node({"Tools", "KEEP"}));
           w.Action("actnDeleteObjects")->trigger();
           return QString::number(w.Objects());
         }},
        {"restore, format first?", QMessageBox::Cancel,
         [&dir] {
           TQuestionWindow w({{"RestorePreFormat", 1}});
           w.rDialogs.aAnswers = {BackupOfOne(dir)};
           w.Action("actnRestoreZelto")->trigger();
           return QString::number(w.Objects());
         }},
        {"restore, the card must be formatted", QMessageBox::Cancel,
         [&dir] {
           TQuestionWindow w({}, false);
           w.rDialogs.aAnswers = {BackupOfOne(dir)};
           w.Action("actnRestoreZelto")->trigger();
           return QString::number(w.pFixture->pCard->aDurable[0] == 'Z' ? 99 : 2);
         }},
        {"overwrite an object", QMessageBox::No,
         [&dir] {
           TTestCard rCard(kCardSize);
           rCard.Format({TestObject(zelto::kTypeTool, 0, "KEEP"), TestObject(zelto::kTypeImage, 1, "DISC")});
           TStore store(rCard.pCard);
           store.rSettings.lPropertyImportOverwrite = true;
           store.rSettings.lPropertyImportAskBeforeOverwrite = true;
           QFile file(dir.filePath("KEEP"));
           if (!file.open(QIODevice::WriteOnly)) return QString("no file");
           file.write(QByteArray(700, 'n'));
           file.close();
           TAddList aList{zelto::NewRawEntry(dir.filePath("KEEP").toStdString())};
           TFakeProgress rProgress;
           zelto::AnalyzeFileList(aList, store.rSettings, store.rFake, rProgress);
           TQtUserMessages messages;
           const zelto::TImportResult r =
               zelto::ImportObjects(store.objZelto, aList, store.rSettings, messages, rProgress);
           return QString::number(r.intAdded == 0 ? 2 : 0);
         }},
        {"repair", QMessageBox::No,
         [&dir] {
           TTestCard rCard(kCardSize);
           rCard.Format({TestObject(zelto::kTypeTool, 0, "KEEP"), TestObject(zelto::kTypeImage, 1, "DISC")});
           rCard.pCard->intReportedLength = kCardSize - 512;
           const std::vector<std::uint8_t> aBefore = rCard.pCard->aDurable;
           TStore store(rCard.pCard);
           const TRRepairPlan rPlan = PlanRepair(store.objZelto);
           if (!rPlan.lChanges()) return QString("nothing to repair");
           TQtUserMessages messages;
           RunRepair(store.objZelto, rPlan, dir.filePath("repair.bin").toStdString(), messages);
           return QString::number(rCard.pCard->aDurable == aBefore ? 2 : 0);
         }},
        {"write the recovered catalogue", QMessageBox::No,
         [&dir] {
           TTestCard rCard(kCardSize);
           rCard.Format({TestObject(zelto::kTypeTool, 0, "KEEP"), TestObject(zelto::kTypeImage, 1, "DISC")});
           TStore store(rCard.pCard);
           store.objZelto.FormatMMC();
           const std::vector<std::uint8_t> aBefore = rCard.pCard->aDurable;
           TRRecovered rRecovered;
           TFakeProgress rProgress;
           if (ScanForObjects(store.objZelto, rRecovered, rProgress) != TRecoverEnd::Done) return QString("no scan");
           TQtUserMessages messages;
           RecoverInPlace(store.objZelto, rRecovered, dir.filePath("recover.bin").toStdString(), messages);
           return QString::number(rCard.pCard->aDurable == aBefore ? 2 : 0);
         }},
    };
    for (const auto& c : aCases) {
      TEnterOnEveryBox enter;
      // "2": both objects are still there, the card unchanged.
      const QString strLeft = c.fnAsk();
      QVERIFY2(strLeft == "2", qPrintable(QString(c.strQuestion) + ": " + strLeft));
      QVERIFY2(!enter.aDefaults.isEmpty(), c.strQuestion);
      QVERIFY2(enter.aDefaults.front() == c.careful, qPrintable(QString(c.strQuestion) + ": " + enter.aTexts.front()));
    }
  }
};

QTEST_MAIN(TCarefulQuestionsTest)
#include "CarefulQuestionsTest.moc"
