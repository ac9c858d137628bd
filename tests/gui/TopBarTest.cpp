// The usage bar and the cache indicator: the painted columns and colours, the
// hints, the zoomed view, the availability of the card actions, and the click on
// "CACHE" that writes everything to the card.

#include <QAction>
#include <QFrame>
#include <QLocale>
#include <QtTest>

#include "core/card/Zelto.h"
#include "gui/view/ObjectTree.h"
#include "gui/view/UsageBarPanel.h"
#include "support/GuiFixture.h"

namespace {

constexpr int kBarPanelWidth = 676;  // a bar of 672 columns

// The colour of every column of one row of the painted bar.
QList<QRgb> Row(const QImage& image, int y) {
  QList<QRgb> a;
  for (int x = 0; x < image.width(); ++x) a.append(image.pixel(x, y));
  return a;
}

// The columns of a row painted in colour c.
QList<int> ColumnsOf(const QImage& image, int y, const QColor& c) {
  QList<int> a;
  for (int x = 0; x < image.width(); ++x)
    if (image.pixel(x, y) == c.rgb()) a.append(x);
  return a;
}

QList<int> Range(int a, int b) {
  QList<int> v;
  for (int i = a; i <= b; ++i) v.append(i);
  return v;
}

}  // namespace

class TTopBarTest : public QObject {
  Q_OBJECT

 private:
  static TUsageBarPanel& Bar(TGuiFixture& f) { return *Control<TUsageBarPanel>(f.Main(), "grpbxMMCInfo"); }
  static TfrmMain& Open(TGuiFixture& f) {
    TfrmMain& frmMain = f.Open();
    Bar(f).pnlMMCBlockUsage->setFixedWidth(kBarPanelWidth);
    frmMain.UpdateTopbarInfo();
    return frmMain;
  }
  static void Rename(TGuiFixture& f, const QStringList& aPath, const QString& strText) {
    QString str = strText;
    Control<TObjectTree>(f.Main(), "treevwObjects")->treevwObjectsEdited(f.Node(aPath), str);
  }

 private slots:
  void initTestCase() { QLocale::setDefault(QLocale::c()); }

  void aUsedEighthHighlightsTheFirstEighthOfTheColumns() {
    TTestCard card;  // 4 MiB
    // Catalogue area 1024 bytes + header block 512 + data: exactly 1/8 of the card.
    card.Format({TestObject(zelto::kTypeTool, 0, "BIG", 4 * 1024 * 1024 / 8 - 1024 - 512)});
    TGuiFixture f(card.pCard);
    Open(f);
    const QImage& image = Bar(f).BarImage();
    QCOMPARE(image.size(), QSize(672, 12));
    const QColor highlight = Bar(f).ColourOf(TBarColour::Highlight);
    const QColor background = Bar(f).ColourOf(TBarColour::Background);
    QVERIFY(highlight != background);
    for (int y : {0, 6, 11}) {
      QCOMPARE(ColumnsOf(image, y, highlight), Range(0, 83));
      QCOMPARE(ColumnsOf(image, y, background), Range(84, 671));
    }
    QCOMPARE(Bar(f).pnlMMCBlockUsage->toolTip(), QString("12.500% of MMC used"));
    QCOMPARE(Bar(f).title(), QString("MMC-Usage"));
  }

  void aNearlyEmptyCardStillShowsOneColumn() {
    TTestCard card;
    card.Format();
    TGuiFixture f(card.pCard);
    Open(f);
    QCOMPARE(ColumnsOf(Bar(f).BarImage(), 5, Bar(f).ColourOf(TBarColour::Highlight)), QList<int>({0}));
    QCOMPARE(Bar(f).pnlMMCBlockUsage->toolTip(), QString("0.012% of MMC used"));
  }

  void aCardWithoutCatalogueShowsABlankBarInBothViews() {
    TTestCard card;  // never formatted
    TGuiFixture f(card.pCard);
    TfrmMain& frmMain = Open(f);
    for (int i = 0; i < 2; ++i) {
      QCOMPARE(Row(Bar(f).BarImage(), 0), QList<QRgb>(672, Bar(f).ColourOf(TBarColour::Background).rgb()));
      QCOMPARE(Bar(f).title(), QString(" MMC-Usage"));
      QTest::mouseClick(Bar(f).imgMMCBlockUsage, Qt::LeftButton);
    }
    QVERIFY(!frmMain.lUsageZoomed());
    // Without any device the hint is empty as well.
    TGuiFixture g(card.pCard);
    g.rKey.SetText("MMCDrive", "");
    Open(g);
    QVERIFY(Bar(g).pnlMMCBlockUsage->toolTip().isEmpty());
  }

  void clickingTheBarSwitchesToTheZoomedViewAndBack() {
    TTestCard card;
    card.Format({TestObject(zelto::kTypeTool, 0, "A", 4096), TestObject(zelto::kTypeTool, 0, "B", 4096)});
    TGuiFixture f(card.pCard);
    f.rKey.SetInteger("ViewerMaxNodebreaks", 0);
    TfrmMain& frmMain = Open(f);
    const QColor highlight = Bar(f).ColourOf(TBarColour::Highlight);
    const QColor background = Bar(f).ColourOf(TBarColour::Background);
    QTest::mouseClick(Bar(f).imgMMCBlockUsage, Qt::LeftButton);
    QVERIFY(frmMain.lUsageZoomed());
    QCOMPARE(Bar(f).title(), QString("MMC-Usage (zoomed)"));
    // Only the objects lie in view: everything above the foot is in use, and the
    // cache window (over the catalogue, left of the view) draws no strip.
    QCOMPARE(Row(Bar(f).BarImage(), 9), QList<QRgb>(672, highlight.rgb()));
    QCOMPARE(Row(Bar(f).BarImage(), 10), QList<QRgb>(672, background.rgb()));

    // Deleting A for good leaves a gap of half the view: one column fewer is cleared.
    TMyTreeNode* pA = f.Node({"Tools", "A"});
    frmMain.objZelto().DeleteCatEntry(pA->Data());
    delete pA;
    frmMain.UpdateTopbarInfo();
    const QList<int> aCleared = ColumnsOf(Bar(f).BarImage(), 0, background);
    QCOMPARE(aCleared.size(), 335);  // the gap is 336 of 672 columns
    QCOMPARE(aCleared.first(), 336);

    QTest::mouseClick(Bar(f).imgMMCBlockUsage, Qt::LeftButton);
    QVERIFY(!frmMain.lUsageZoomed());
    QCOMPARE(Bar(f).title(), QString("MMC-Usage"));
  }

  void unwrittenChangesTurnTheIndicatorRedAndLockReloadUntilAFlush() {
    TTestCard card;
    card.Format({TestObject(zelto::kTypeTool, 0, "TOOL", 65536)});
    TGuiFixture f(card.pCard);
    f.rKey.SetInteger("CacheSize", 16384);  // a window smaller than the object
    TfrmMain& frmMain = Open(f);
    TUsageBarPanel& bar = Bar(f);
    const QColor red(255, 0, 0), green(0, 128, 0);
    QCOMPARE(bar.pnlCacheStatus->palette().color(QPalette::Window).rgb(), green.rgb());
    QCOMPARE(bar.pnlCacheStatus->toolTip(), QString("Zelto-card can safely be removed"));
    QCOMPARE(bar.pnlCacheStatus->text(), QString("CACHE"));
    QVERIFY(Control<QAction>(frmMain, "actnReloadDrive")->isEnabled());

    // Selecting the tool shows its hex view, which moves the cache window onto it.
    Control<TObjectTree>(f.Main(), "treevwObjects")->SelectTreeNode(f.Node({"Tools", "TOOL"})->Data());
    QTest::mouseClick(bar.imgMMCBlockUsage, Qt::LeftButton);
    // The window starts at the tool's data, one header block into the view.
    const QImage clean = bar.BarImage();
    QCOMPARE(ColumnsOf(clean, 11, green), Range(5, 171));

    Rename(f, {"Tools", "TOOL"}, "RENAMED");  // only the catalogue changes
    QCOMPARE(bar.pnlCacheStatus->palette().color(QPalette::Window).rgb(), red.rgb());
    QCOMPARE(bar.pnlCacheStatus->toolTip(), QString("Don't remove the Zelto-card - Click to empty cache"));
    QVERIFY(!Control<QAction>(frmMain, "actnReloadDrive")->isEnabled());
    QCOMPARE(ColumnsOf(bar.BarImage(), 11, red), ColumnsOf(clean, 11, green));

    const std::vector<std::uint8_t> aBefore = f.pCard->Bytes(512, 64);
    QTest::mouseClick(bar.pnlCacheStatus, Qt::LeftButton);
    QCOMPARE(f.rProgress.aStarts.back(), std::string("Flushing cache..."));
    QCOMPARE(f.rProgress.aValues.back(), 100.0f);
    QCOMPARE(f.rProgress.aExtra.back(), std::string());
    QCOMPARE(bar.pnlCacheStatus->palette().color(QPalette::Window).rgb(), green.rgb());
    QVERIFY(Control<QAction>(frmMain, "actnReloadDrive")->isEnabled());
    // The flush wrote the catalogue through the window, which now lies over it.
    QVERIFY(ColumnsOf(bar.BarImage(), 11, red).isEmpty());
    // The new name is on the card, durably.
    QVERIFY(f.pCard->Bytes(512, 64) != aBefore);
    QCOMPARE(std::string(reinterpret_cast<const char*>(&f.pCard->aDurable[512 + 16])), std::string("RENAMED"));
    QVERIFY(f.rMessages.aShown.empty());
  }

  void aClickOnAGreenIndicatorDoesNothing() {
    TTestCard card;
    card.Format({TestObject(zelto::kTypeTool, 0, "TOOL", 4096)});
    TGuiFixture f(card.pCard);
    Open(f);
    const std::size_t intStarts = f.rProgress.aStarts.size();
    const int intOps = f.pCard->intOps;
    const int intOpens = f.pCard->intOpens;
    QTest::mouseClick(Bar(f).pnlCacheStatus, Qt::LeftButton);
    QCOMPARE(f.rProgress.aStarts.size(), intStarts);
    QCOMPARE(f.pCard->intOps, intOps);
    QCOMPARE(f.pCard->intOpens, intOpens);
  }

  void aFlushWithTheReaderUnpluggedKeepsTheIndicatorRed() {
    TTestCard card;
    card.Format({TestObject(zelto::kTypeTool, 0, "TOOL", 4096)});
    TGuiFixture f(card.pCard);
    TfrmMain& frmMain = Open(f);
    Rename(f, {"Tools", "TOOL"}, "RENAMED");
    card.pCard->lRefuseOpen = true;
    QTest::mouseClick(Bar(f).pnlCacheStatus, Qt::LeftButton);
    QVERIFY(!f.rMessages.aShown.empty());
    QCOMPARE(f.rMessages.Texts().front(), std::string("Error - Could not open device 'memcard'\nNo such device"));
    QCOMPARE(Bar(f).pnlCacheStatus->palette().color(QPalette::Window).rgb(), qRgb(255, 0, 0));
    QVERIFY(!Control<QAction>(frmMain, "actnReloadDrive")->isEnabled());
    QCOMPARE(f.rProgress.intFinishes, 2);  // the tree's and the flush's dialog both closed

    // With the reader back, the same click writes everything.
    card.pCard->lRefuseOpen = false;
    f.rMessages.aShown.clear();
    QTest::mouseClick(Bar(f).pnlCacheStatus, Qt::LeftButton);
    QVERIFY(f.rMessages.aShown.empty());
    QCOMPARE(Bar(f).pnlCacheStatus->palette().color(QPalette::Window).rgb(), qRgb(0, 128, 0));
  }

  void theCardActionsFollowTheCard() {
    TTestCard empty;
    empty.Format();
    TTestCard full;
    full.Format({TestObject(zelto::kTypeDeleted, 1, "GONE"), TestObject(zelto::kTypeTool, 0, "T")});
    TTestCard blank;
    auto pNoMedium = std::make_shared<TMemoryCard>(1 << 20);
    pNoMedium->lNoMedium = true;
    const struct {
      std::shared_ptr<TMemoryCard> pCard;
      bool lDevice, lBackup, lRemoveDeleted;
    } cases[] = {
        {empty.pCard, true, false, false},
        {full.pCard, true, true, true},
        {blank.pCard, true, false, false},
        {pNoMedium, false, false, false},
    };
    for (const auto& c : cases) {
      TGuiFixture f(c.pCard);
      TfrmMain& frmMain = Open(f);
      QCOMPARE(Control<QAction>(frmMain, "actnFormatMMC")->isEnabled(), c.lDevice);
      QCOMPARE(Control<QAction>(frmMain, "actnRestoreZelto")->isEnabled(), c.lDevice);
      QCOMPARE(Control<QAction>(frmMain, "actnBackupZelto")->isEnabled(), c.lBackup);
      QCOMPARE(Control<QAction>(frmMain, "actnRemoveDeletedObjects")->isEnabled(), c.lRemoveDeleted);
    }
  }
};

QTEST_MAIN(TTopBarTest)
#include "TopBarTest.moc"
