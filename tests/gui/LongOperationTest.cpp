// A long operation with the real progress dialog: nothing else starts while it
// runs (the store and the tree stay its own), the cache indicator tells the truth
// meanwhile, a box raised during the run is on top and answerable, and discs that
// do not fit are named in one message at the end.

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "commands/CommandsTestSupport.h"
#include "core/commands/DemoCard.h"
#include "gui/shell/PleaseWait.h"
#include "gui/shell/QtUserMessages.h"

namespace {

constexpr std::uint32_t kFull = zelto::kDFSSideSize;

std::vector<std::uint8_t> Side(const std::string& strTitle, std::uint32_t intLastSector) {
  return DFSSideEndingAt(strTitle, intLastSector);
}

// The side cut after its last used sector, as squash leaves it.
std::vector<std::uint8_t> SquashedSide(const std::string& strTitle) {
  std::vector<std::uint8_t> a = Side(strTitle, 0x21);
  a.resize(0x22 * 256);
  a[263] = 0x22;
  a[262] = static_cast<std::uint8_t>(a[262] & 0xFC);
  return a;
}

TRTestObject Disc(const std::string& strName, std::vector<std::uint8_t> aData) {
  return {zelto::kTypeImage, zelto::kImageDFS, strName, std::move(aData)};
}

// What a box raised during a run looked like when it came up.
struct TRBoxSeen {
  QString strText;
  bool lActive = false;     // the active window
  bool lAboveWait = false;  // belongs to the progress dialog
  bool lWaitShowing = false;
  QString strDetail;  // the progress dialog's detail line
};

// Answers every message box with OK as soon as it shows, noting what it saw.
class TBoxAnswerer : public QObject {
 public:
  explicit TBoxAnswerer(TfrmWait& rWait) : FrWait(rWait) {
    connect(&FtmPoll, &QTimer::timeout, this, [this] { Answer(); });
    FtmPoll.start(5);
  }
  std::vector<TRBoxSeen> aSeen;

 private:
  void Answer() {
    for (QWidget* pWidget : QApplication::topLevelWidgets()) {
      auto* pBox = qobject_cast<QMessageBox*>(pWidget);
      if (!pBox || !pBox->isVisible()) continue;
      // The window system activates a new window a moment after showing it.
      if (pBox != FpWaitingFor) {
        FpWaitingFor = pBox;
        FtmWaiting.start();
      }
      if (QApplication::activeWindow() != pBox && FtmWaiting.elapsed() < 5000) continue;
      FpWaitingFor = nullptr;
      aSeen.push_back({pBox->text(), QApplication::activeWindow() == pBox, pBox->parentWidget() == &FrWait,
                       FrWait.isVisible(), FrWait.lblExtrainfo->text()});
      pBox->button(QMessageBox::Ok)->click();
    }
  }
  TfrmWait& FrWait;
  QTimer FtmPoll;
  const QMessageBox* FpWaitingFor = nullptr;  // compared only
  QElapsedTimer FtmWaiting;
};

}  // namespace

class TLongOperationTest : public QObject {
  Q_OBJECT

 private slots:
  void nothingElseStartsWhileAnOperationRuns() {
    std::vector<TRTestObject> aObjects{Disc("OTHER.X", Side("X", 0x31))};
    for (const char* strName : {"G.D1", "G.D2", "G.D3", "G.D4", "G.D5"})
      aObjects.push_back(Disc(strName, Side(strName, 0x31)));
    TCommandsWindow w(aObjects, 1, 8 * 1024 * 1024);
    TfrmWait frmWait(&w.Main());
    frmWait.SetPumpInterval(0);
    w.Main().SetProgress(&frmWait);
    std::vector<TMyTreeNode*> aNodes;
    for (const char* strName : {"D1", "D2", "D3", "D4", "D5"}) aNodes.push_back(w.Node({"Discs/tapes", "G", strName}));
    w.Select(aNodes);
    TMyTreeNode* pOther = w.Node({"Discs/tapes", "OTHER"});
    const TZelto* pStore = &w.Zelto();
    const QStringList aTreeBefore = w.TreeLines();

    // Runs inside UpdateProgress, at each of its pumps.
    int intPumps = 0;
    bool lAlwaysModal = true;
    QStringList aCacheSeen;
    QTimer tmrUser;
    connect(&tmrUser, &QTimer::timeout, &tmrUser, [&] {
      if (!frmWait.isVisible()) return;
      ++intPumps;
      lAlwaysModal = lAlwaysModal && QApplication::activeModalWidget() == &frmWait &&
                     frmWait.windowModality() == Qt::ApplicationModal;
      aCacheSeen.append(w.CacheHint() + (w.Action("actnReloadDrive")->isEnabled() ? " / reload" : " / no reload"));
      w.Action("actnReloadDrive")->trigger();
      w.Action("actnFormatMMC")->trigger();
      w.Action("actnSquashDisc")->trigger();
      w.Action("actnExpandDisc")->trigger();
      w.Action("actnDeleteObjects")->trigger();
      w.Action("actnRefreshTree")->trigger();
      w.Tree().DropOnto(pOther);
      emit Control<TUsageBarPanel>(w.Main(), "grpbxMMCInfo")->pnlCacheStatusClick();
    });
    tmrUser.start(0);
    w.Action("actnSquashDisc")->trigger();
    tmrUser.stop();

    QCOMPARE(intPumps, 5);
    QVERIFY(lAlwaysModal);
    QVERIFY(!frmWait.isVisible());
    QCOMPARE(&w.Zelto(), pStore);
    QVERIFY(w.MessageTexts().empty());  // no format question, no delete question
    QCOMPARE(w.TreeLines(), aTreeBefore);
    for (const char* strName : {"G.D1", "G.D2", "G.D3", "G.D4", "G.D5"})
      QCOMPARE(w.Entry(strName)->intSizeInBytes, 0x32u * 256);
    QCOMPARE(w.Entry("OTHER.X")->intSizeInBytes, kFull);
    // Once the first disc is converted the card has unwritten changes, and says so.
    const QString strClean = "Zelto-card can safely be removed / reload";
    const QString strDirty = "Don't remove the Zelto-card - Click to empty cache / no reload";
    QCOMPARE(aCacheSeen, QStringList({strClean, strDirty, strDirty, strDirty, strDirty}));
    QVERIFY(w.Zelto().lAnyBytesUnwritten());
    QCOMPARE(w.CacheHint(), QString("Don't remove the Zelto-card - Click to empty cache"));
    // Afterwards the commands run again.
    w.Action("actnRefreshTree")->trigger();
    QCOMPARE(w.TreeLines(), aTreeBefore);
    w.Main().SetProgress(&w.Progress());
  }

  void boxesDuringARunAreOnTopAndDiscsThatDoNotFitAreNamedOnceAtTheEnd() {
    // Room for two full sides beside eight squashed ones and the filler.
    std::vector<TRTestObject> aObjects{TestObject(zelto::kTypeTool, 0, "FILLER", 200 * 1024)};
    for (const char* strName : {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"})
      aObjects.push_back(Disc(strName, SquashedSide(strName)));
    TCommandsWindow w(aObjects, 1, 768 * 1024);
    TQtUserMessages rBoxes;
    TfrmWait frmWait(&w.Main());
    frmWait.SetPumpInterval(0);
    w.Main().SetProgress(&frmWait);
    std::vector<TMyTreeNode*> aNodes;
    for (const char* strName : {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8"})
      aNodes.push_back(w.Node({"Discs/tapes", strName}));
    w.Select(aNodes);
    // The third disc cannot be read: its box comes up while the run goes on.
    const PRZelto_CatalogueEntry pThird = w.Entry("A3");
    QVERIFY(pThird);
    TBoxAnswerer answerer(frmWait);
    TRDiscConversionRun rRun;
    {
      std::vector<PRZelto_CatalogueEntry> aEntries;
      for (TMyTreeNode* pNode : aNodes) aEntries.push_back(pNode->Data());
      // Reading A3 fails once: the card's next read after A2 has been written.
      struct TFailingRead final : public TProgress {
        TFailingRead(TProgress& rInner, TMemoryCard& rCard) : FrInner(rInner), FrCard(rCard) {}
        void Start(const std::string& s, bool c, bool b) override { FrInner.Start(s, c, b); }
        bool UpdateProgress(float f, const std::string& s) override {
          if (s == "Object: A3") FrCard.intFailReadAt = FrCard.intReads + 1;
          return FrInner.UpdateProgress(f, s);
        }
        std::uint32_t Finish() override { return FrInner.Finish(); }
        TProgress& FrInner;
        TMemoryCard& FrCard;
      } rProgress(frmWait, *w.pFixture->pCard);
      rRun = ConvertDiscObjects(w.Zelto(), aEntries, TDiscConversion::Expand, rProgress, rBoxes);
    }
    // During the run: the read error, the active window, above the progress dialog,
    // which names the disc in work.
    QCOMPARE(answerer.aSeen.size(), std::size_t{2});
    const TRBoxSeen& rFirst = answerer.aSeen[0];
    QCOMPARE(rFirst.strText, QString("Could not read from Zelto."));
    QVERIFY(rFirst.lActive);
    QVERIFY(rFirst.lAboveWait);
    QVERIFY(rFirst.lWaitShowing);
    QCOMPARE(rFirst.strDetail, QString("Object: A3"));
    // At the end, once: the discs that did not fit, the first five by name.
    const TRBoxSeen& rLast = answerer.aSeen[1];
    QVERIFY(!rLast.lWaitShowing);
    QVERIFY(rLast.lActive);
    QCOMPARE(rLast.strText, QString("5 of 8 discs could not be expanded: not enough contiguous free space\n\n"
                                    "A4\nA5\nA6\nA7\nA8"));
    QCOMPARE(rRun.intConverted, std::size_t{2});
    QCOMPARE(rRun.aOutcomes[2], TDiscConversionOutcome::NotReadable);
    QCOMPARE(w.Entry("A1")->intSizeInBytes, kFull);
    QCOMPARE(w.Entry("A2")->intSizeInBytes, kFull);
    w.Main().SetProgress(&w.Progress());
  }
};

QTEST_MAIN(TLongOperationTest)
#include "LongOperationTest.moc"
